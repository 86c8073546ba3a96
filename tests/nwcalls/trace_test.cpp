// The call trace: what reached the library, in order, and never a password.
#include <string>

#include "network_fixture.h"

namespace {

using nwtest::NetworkTest;

TEST_F(NetworkTest, TraceIsOffUntilTurnedOn) {
    ASSERT_EQ(start(nwtest::kOneServer), NWE_OK);
    NWISIDINUSE(1);
    EXPECT_TRUE(nwcalls::trace_entries().empty());
}

TEST_F(NetworkTest, TraceRecordsEachCallInOrder) {
    ASSERT_EQ(start(nwtest::kOneServer), NWE_OK);
    // Turned on after the start, so the start itself is not among the entries expected below.
    nwcalls::trace_enable(true);
    NWOBJ_ID scan_id = 0xFFFFFFFF;
    char name[NW_MAX_OBJECT_NAME_LEN];
    NWSCANOBJECT(1, "*", OT_FILE_SERVER, &scan_id, name, nullptr, nullptr, nullptr, nullptr);
    // Carries on from the id the first call left; the bindery lists only FS1, so this call meets
    // the end.
    NWSCANOBJECT(1, "*", OT_FILE_SERVER, &scan_id, name, nullptr, nullptr, nullptr, nullptr);
    NWCONN_HANDLE handle = 0;
    NWGETCONNECTIONHANDLE("fs1", 0, &handle, nullptr);
    NWISIDINUSE(handle);
    // One password is given and the other is empty, so the two flags checked at the end must
    // differ and a mix-up would show.
    NWCHANGEOBJECTPASSWORD(handle, "GUEST", OT_USER, "WRONG", "");

    struct Expected {
        const char* operation;
        NWCONN_HANDLE handle;
        const char* name;
        const char* found;
        NWOBJ_TYPE type;
        NWCCODE code;
    };
    // name is what the caller passed, so "fs1" stays in lower case; found is what a scan gave
    // back. NWGETCONNECTIONHANDLE is listed with the handle it handed out. The code of NWISIDINUSE
    // is its answer, 1 for a handle in use, not an error.
    const Expected expected[] = {
        {"NWSCANOBJECT", 1, "*", "FS1", OT_FILE_SERVER, 0},
        {"NWSCANOBJECT", 1, "*", "", OT_FILE_SERVER, NWE_NO_MORE_ENTRIES},
        {"NWGETCONNECTIONHANDLE", 1, "fs1", "", 0, 0},
        {"NWISIDINUSE", 1, "", "", 0, 1},
        {"NWCHANGEOBJECTPASSWORD", 1, "GUEST", "", OT_USER, 0xFF},
    };
    std::vector<nwcalls::TraceEntry> entries = nwcalls::trace_entries();
    // Stops the test on a different count; the loop and entries[4] below rely on it to stay in
    // range.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(entries[i].operation, expected[i].operation);
        EXPECT_EQ(entries[i].handle, expected[i].handle);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].found, expected[i].found);
        EXPECT_EQ(entries[i].type, expected[i].type);
        EXPECT_EQ(entries[i].code, expected[i].code);
    }
    EXPECT_FALSE(entries[4].old_password_empty);
    EXPECT_TRUE(entries[4].new_password_empty);
    EXPECT_EQ(nwcalls::trace_entries("NWSCANOBJECT").size(), 2u);
}

TEST_F(NetworkTest, TraceHoldsNoPassword) {
    ASSERT_EQ(start(nwtest::kOneServer), NWE_OK);
    nwcalls::trace_enable(true);
    // Must succeed, so that both passwords have gone through the library before the entries are
    // searched.
    ASSERT_EQ(change("FS1", "GUEST", "DEMO", "TOPSECRET"), NWE_OK);
    for (const nwcalls::TraceEntry& e : nwcalls::trace_entries()) {
        for (const std::string& text : {e.operation, e.name, e.found}) {
            EXPECT_EQ(text.find("DEMO"), std::string::npos) << e.operation;
            EXPECT_EQ(text.find("TOPSECRET"), std::string::npos) << e.operation;
        }
    }
}

TEST_F(NetworkTest, TurningTraceOnAgainStartsAfresh) {
    ASSERT_EQ(start(nwtest::kOneServer), NWE_OK);
    nwcalls::trace_enable(true);
    NWISIDINUSE(1);
    // Drops the entry for handle 1; had it been kept, there would be two entries.
    nwcalls::trace_enable(true);
    NWISIDINUSE(2);
    ASSERT_EQ(nwcalls::trace_entries().size(), 1u);
    EXPECT_EQ(nwcalls::trace_entries()[0].handle, 2);
    EXPECT_EQ(nwcalls::trace_entries()[0].code, 0);
}

}   // namespace
