#include "db/WipeText.h"

#include <string.h>

namespace zaq::db {

void WipeText(std::string& text) {
    // A shorter value written over a longer one leaves the longer one's tail behind the
    // terminator: the whole capacity goes.
    explicit_bzero(text.data(), text.capacity());
    text.clear();
}

}  // namespace zaq::db
