/*
 * Keeps one process-wide pointer to the database layer's link and hands out a link that does
 * nothing while none is set, so callers get a usable reference either way.
 */
#include "settings/DatabaseLink.h"

namespace zaq {
namespace {

class NoDatabaseLink : public DatabaseLink {
public:
    bool Connect(bool, bool) override { return false; }
    void Disconnect() override {}
    void EnumerateDataSources(DataSourceList&) override {}
    bool OpenOdbcAdministrator() override { return false; }
};

DatabaseLink*& Installed() {
    static DatabaseLink* link = nullptr;
    return link;
}

}  // namespace

DatabaseLink& CurrentDatabaseLink() {
    static NoDatabaseLink none;
    return Installed() ? *Installed() : none;
}

// The pointer is borrowed, never deleted here; null brings the idle link back.
void InstallDatabaseLink(DatabaseLink* link) {
    Installed() = link;
}

}  // namespace zaq
