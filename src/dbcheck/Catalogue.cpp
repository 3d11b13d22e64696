/*
 * Holds the expected columns and indexes as constant tables and hands them out as spans. Column
 * entries carry either literal type text or a kind that WantedType turns into the run's own word.
 * Index entries refer to the column lists above them, while a second table gives the index names
 * each table may keep. The two index tables have to agree: a name required by one must also be
 * allowed by the other.
 */
#include "dbcheck/Catalogue.h"

namespace zaq::dbcheck {
namespace {

// For type text that is the same on every DBMS, numbers included: FOFF is entered this way as INT.
constexpr ColumnEntry Text(std::string_view table, std::string_view column, std::string_view type) {
    return {table, column, TypeKind::Literal, type};
}
// The literal stays empty because the word is known only at run time, from TypeWords.
constexpr ColumnEntry Floating(std::string_view table, std::string_view column) {
    return {table, column, TypeKind::Floating, {}};
}
constexpr ColumnEntry DateTime(std::string_view table, std::string_view column) {
    return {table, column, TypeKind::DateTime, {}};
}

// An entry is identified by table and column together: LCODE occurs under FILELIST and SITECHAN,
// MB under ORIGIN and ARRIVAL. This is not the full layout of a table, since indexed columns such
// as STA and TBEGIN have no entry here.
constexpr ColumnEntry kColumns[] = {
    Text("FILELIST", "LCODE", "VARCHAR(8)"),
    Floating("FILELIST", "CALPER"),
    Floating("FILELIST", "CALIB"),
    Text("FILELIST", "FOFF", "INT"),
    Floating("FILELIST", "TEND"),
    Text("SITE", "NINDEX", "INT"),
    Text("SITE", "COD", "VARCHAR(6)"),
    Text("SITE", "STATYPE", "VARCHAR(50)"),
    Text("SITE", "STANAME", "VARCHAR(50)"),
    Text("SITE", "UNDERGROUND", "VARCHAR(250)"),
    DateTime("SITE", "ONDATE"),
    DateTime("SITE", "OFFDATE"),
    Text("SITE", "REFSTA", "VARCHAR(16)"),
    Floating("SITE", "DNORTH"),
    Floating("SITE", "DEAST"),
    Text("SITECHAN", "LCODE", "VARCHAR(8)"),
    Text("ORIGIN", "COMMENTS", "VARCHAR(255)"),
    Text("ORIGIN", "ORID", "INT"),
    Floating("ORIGIN", "MB"),
    Floating("ORIGIN", "MBUNC"),
    Floating("ORIGIN", "MS"),
    Floating("ORIGIN", "MSUNC"),
    Text("ARRIVAL", "ARID", "INT"),
    Floating("ARRIVAL", "DIST"),
    Floating("ARRIVAL", "MB"),
    Floating("ARRIVAL", "CODA"),
    Floating("ARRIVAL", "MS"),
    Floating("ARRIVAL", "AMPTIME"),
    Floating("ARRIVAL", "REGCLASS"),
    Floating("ARRIVAL", "MCODA"),
    Floating("ARRIVAL", "MPSP"),
    Floating("ARRIVAL", "MPLP"),
    Text("ARRIVAL", "CHANTYPE", "VARCHAR(4)"),
    Text("ARRIVAL", "REMARK", "VARCHAR(128)"),
    Text("ARRIVAL", "AFILTYPE", "VARCHAR(128)"),
    Text("ARRIVAL", "PFILTYPE", "VARCHAR(128)"),
    Floating("ARRIVAL", "ML"),
};

// The keep lists name the same 13 indexes as kIndexes. A new index needs its name in both places,
// or it would be required and yet counted as a stray.
constexpr std::string_view kArrivalKnown[] = {"IX_ARRIVAL"};
constexpr std::string_view kCalibrationKnown[] = {"IX_CALIBRATION"};
constexpr std::string_view kEventListKnown[] = {"IX_EVENTLIST", "IX_EVENT_STA"};
constexpr std::string_view kFileListKnown[] = {
    "IX_FILELIST", "IX_FILELIST_ZAQ", "IX_FILELIST_ZAQ_SHORT",
    "IX_TEND",     "IX_TBEGIN_TEND",  "IX_TBEGINTEND",
};
constexpr std::string_view kOriginKnown[] = {"IX_ORIGIN"};
constexpr std::string_view kSiteKnown[] = {"IX_SITE"};
constexpr std::string_view kSiteChanKnown[] = {"IX_SITECHAN"};

// The spans point at the arrays above, so a name added to one of those needs no change here.
constexpr KnownIndexes kKnown[] = {
    {"ARRIVAL", kArrivalKnown},     {"CALIBRATION", kCalibrationKnown},
    {"EVENTLIST", kEventListKnown}, {"FILELIST", kFileListKnown},
    {"ORIGIN", kOriginKnown},       {"SITE", kSiteKnown},
    {"SITECHAN", kSiteChanKnown},
};

// The order of the names is the key order of the index, so moving one describes a different index.
constexpr std::string_view kArrival[] = {"NINDEX", "EVENTID", "STA", "CHAN"};
constexpr std::string_view kCalibration[] = {"NETWORK", "LOCATION", "STA", "CHAN", "STARTDATE"};
constexpr std::string_view kEventList[] = {"NINDEX", "STA", "TBEGIN", "EVENT_TYPE"};
constexpr std::string_view kEventSta[] = {"STA", "TBEGIN"};
constexpr std::string_view kFileList[] = {"NINDEX", "STA", "CH", "TBEGIN", "CPATH"};
// Differs from kFileList only in its last column, TQTY in place of CPATH.
constexpr std::string_view kFileListZaq[] = {"NINDEX", "STA", "CH", "TBEGIN", "TQTY"};
constexpr std::string_view kFileListZaqShort[] = {"STA", "CH", "TBEGIN"};
constexpr std::string_view kTend[] = {"TEND"};
constexpr std::string_view kTbeginTend[] = {"STA", "CH", "TBEGIN", "TEND"};
// Extends kTbeginTend by LCODE. The index names differ by just one underscore: IX_TBEGIN_TEND has
// four columns, IX_TBEGINTEND five.
constexpr std::string_view kTbeginTendLcode[] = {"STA", "CH", "TBEGIN", "TEND", "LCODE"};
constexpr std::string_view kOrigin[] = {"EVENTID", "LAT", "LON", "DEPTH", "ORIGINTIME"};
constexpr std::string_view kSite[] = {"NINDEX", "STA", "LAT", "LON", "ELEV"};
constexpr std::string_view kSiteChan[] = {"NINDEX", "STA", "CHAN"};

// A table takes one row for each index, so FILELIST appears six times, with its name repeated in
// each row.
constexpr IndexEntry kIndexes[] = {
    {"ARRIVAL", "IX_ARRIVAL", kArrival},
    {"CALIBRATION", "IX_CALIBRATION", kCalibration},
    {"EVENTLIST", "IX_EVENTLIST", kEventList},
    {"EVENTLIST", "IX_EVENT_STA", kEventSta},
    {"FILELIST", "IX_FILELIST", kFileList},
    {"FILELIST", "IX_FILELIST_ZAQ", kFileListZaq},
    {"FILELIST", "IX_FILELIST_ZAQ_SHORT", kFileListZaqShort},
    {"FILELIST", "IX_TEND", kTend},
    {"FILELIST", "IX_TBEGIN_TEND", kTbeginTend},
    {"FILELIST", "IX_TBEGINTEND", kTbeginTendLcode},
    {"ORIGIN", "IX_ORIGIN", kOrigin},
    {"SITE", "IX_SITE", kSite},
    {"SITECHAN", "IX_SITECHAN", kSiteChan},
};

}  // namespace

// For SITE.ONDATE the result is words.dateTime, for ORIGIN.MB words.floating, and for SITE.COD the
// entry's own "VARCHAR(6)".
std::string_view WantedType(const ColumnEntry& entry, const TypeWords& words) {
    switch (entry.kind) {
        case TypeKind::DateTime:
            return words.dateTime;
        case TypeKind::Floating:
            return words.floating;
        case TypeKind::Literal:
            // Leaves the switch for the literal below. With no default label, a compiler can warn
            // when a new TypeKind has no case.
            break;
    }
    return entry.literal;
}

// The span refers to an array with static storage, so callers may keep it for the life of the
// program.
std::span<const ColumnEntry> ColumnCatalogue() {
    return kColumns;
}

std::span<const KnownIndexes> KnownIndexCatalogue() {
    return kKnown;
}

std::span<const IndexEntry> IndexCatalogue() {
    return kIndexes;
}

}  // namespace zaq::dbcheck
