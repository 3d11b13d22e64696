#pragma once

namespace zaq {

// Gives the file open at to the owner, group, mode (setuid, setgid and sticky bits
// included) and extended attributes, ACLs among them, of the one open at from, and takes
// away the attributes it got by itself. False when it cannot have them all.
bool KeepProtections(int from, int to);

}  // namespace zaq
