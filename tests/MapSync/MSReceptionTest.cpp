/*
 * Sends update messages through the reception and follows them to the end: a payload is checked as
 * a whole, its records are written as files below the update directory, these are applied to the
 * building blocks, and each attempt is reported to the callback. The fixture works on a temporary
 * map, and a test compares that map, the folders, the log and the printed output with what it
 * expects. Other tests cover the file name and tile id helpers, the rules for refusing, retrying
 * and setting aside, a full disk and the recovery at start-up. Where a process has to end in
 * mid-update or needs its own mounts, the test forks and judges the child by its exit status and
 * the files it leaves.
 */
#include "MapSync/MSReception.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <google/protobuf/stubs/logging.h>

#include "MapSync/MSInterface.h"
#include "MapSync/MSRbuApply.h"
#include "MapSync/sqlite3rbu.h"
#include "tests/MapSync/MapSyncFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SqliteFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace mapsynctest;
using testsupport::LogCapture;
using testsupport::NdsTestMap;
using testsupport::OutputCapture;

// ---------------------------------------------------------------- schema

TEST(MauSchemaTest, PythonBuiltListParsesWithItsRecordsAndIgnoresCount)
{
    testsupport::TempDir dir;
    // The length is given because the text contains a zero byte: without it the string would end
    // after "SQLite" with 6 bytes instead of 8, and the test would miss a blob cut at the zero.
    const std::string strBlob = dir.WriteFile("blob", std::string("SQLite\0x", 8));
    // The count of 5 contradicts the two records on purpose; parsing must not compare them. The
    // fourth value of the second record overrides its stated size, while the first gets the real
    // size of its blob.
    const std::string strBytes =
        PythonMessage(dir / "msg", 5, {{-5, mau::TT_LANE, strBlob}, {557467258, mau::TT_ROUTING, strBlob, 99}});
    mau::mau_nds_rbu_tile_record_list list;
    ASSERT_TRUE(list.ParseFromString(strBytes));
    EXPECT_EQ(5, list.count());
    ASSERT_EQ(2, list.lsttilerecord_size());
    EXPECT_EQ(-5, list.lsttilerecord(0).tid());
    EXPECT_EQ(mau::TT_LANE, list.lsttilerecord(0).tt());
    EXPECT_EQ(8, list.lsttilerecord(0).size());
    EXPECT_EQ(std::string("SQLite\0x", 8), list.lsttilerecord(0).blob());
    EXPECT_EQ(99, list.lsttilerecord(1).size());
    // The same message built here serialises to the same bytes.
    mau::mau_nds_rbu_tile_record_list built;
    // Built from the parsed records, the message must give the same bytes, which shows that both
    // builders agree on field numbers and types.
    built.set_count(5);
    for (const auto& r : list.lsttilerecord())
        *built.add_lsttilerecord() = r;
    EXPECT_EQ(strBytes, built.SerializeAsString());
}

TEST(MauSchemaTest, UndeclaredKindLeavesTtUnsetAndTheListUninitialised)
{
    // The value 7 is put in as an unknown field because the generated setter takes declared kinds.
    // A proto2 parser treats an undeclared enum value the same way, so the required field tt
    // counts as missing.
    mau::mau_nds_rbu_tile_record record;
    record.set_tid(557467258);
    record.set_size(0);
    record.mutable_unknown_fields()->AddVarint(2, 7);  // tt = 7 on the wire
    mau::mau_nds_rbu_tile_record_list list;
    list.set_count(1);
    *list.add_lsttilerecord() = record;
    // The list lacks a required field, so it is written and read with the partial calls; the full
    // parse below has to fail on the same bytes.
    const std::string strBytes = list.SerializePartialAsString();

    mau::mau_nds_rbu_tile_record_list parsed;
    EXPECT_FALSE(parsed.ParseFromString(strBytes));
    ASSERT_TRUE(parsed.ParsePartialFromString(strBytes));
    ASSERT_EQ(1, parsed.lsttilerecord_size());
    EXPECT_FALSE(parsed.lsttilerecord(0).has_tt());
    // The getter answers with the default although nothing was set. Code that must tell "no kind"
    // from "unknown kind" has to ask has_tt.
    EXPECT_EQ(mau::TT_NONE, parsed.lsttilerecord(0).tt());
    EXPECT_FALSE(parsed.IsInitialized());
    EXPECT_FALSE(parsed.lsttilerecord(0).has_blob());
    EXPECT_EQ("", parsed.lsttilerecord(0).blob());
}

// ---------------------------------------------------------------- helpers

TEST(MapSyncNamesTest, FileNamesAreMadeAndReadBack)
{
    // A name that gives no tile leaves tid at 42, while the kind is reset to TT_NONE. In
    // diff__123.db the empty part between the underscores is dropped, so 123 is not in third place
    // and is not read as a tile.
    struct Case
    {
        const char* path;
        int tid;            // expected (tid starts at 42)
        mau::TileType kind;
    } cases[] = {
        {"/u/557467258/diff_ROUTING_557467258.db", 557467258, mau::TT_ROUTING},
        {"diff_LANE_-5.db", -5, mau::TT_LANE},
        {"/u/7/x_LANDMARK_7.txt", 7, mau::TT_LANDMARK},
        {"/u.d/diff_ROUTING_12", 12, mau::TT_ROUTING},
        {"/u/diff__123.db", 42, mau::TT_NONE},
        {"/u/diff_OTHER_9.db", 9, mau::TT_NONE},
        {"/u/notes.txt", 42, mau::TT_NONE},
    };
    for (const Case& c : cases)
    {
        // Both start with values the reader can leave untouched or overwrite. TT_LANE differs from
        // the TT_NONE expected for unreadable names, so a kind that was not written would be
        // noticed.
        int tid = 42;
        mau::TileType kind = mau::TT_LANE;
        // The prefix and the extension are not checked here: x_LANDMARK_7.txt is read like a
        // proper name. Whoever applies files has to compare the full name as well, as the test of
        // pending files shows.
        parse_rbu_file_name(c.path, tid, kind);
        EXPECT_EQ(c.tid, tid) << c.path;
        EXPECT_EQ(c.kind, kind) << c.path;
    }
    std::string strName;
    // The names come without an extension and replace what strName held before. A kind without a
    // building block leaves its place empty, which gives diff__123, a name that cannot be read
    // back.
    make_rbu_file_name(-5, mau::TT_LANE, strName);
    EXPECT_EQ("diff_LANE_-5", strName);
    make_state_file_name(557467258, mau::TT_LANDMARK, strName);
    EXPECT_EQ("state_LANDMARK_557467258", strName);
    make_rbu_file_name(123, mau::TT_NONE, strName);
    EXPECT_EQ("diff__123", strName);
}

TEST(MapSyncNamesTest, SplitAndScanPrintWhatTheyFind)
{
    // These helpers report on standard output, and the test compares that text as a whole at its
    // end, so the order of the calls matters here.
    OutputCapture out;
    std::vector<std::string> parts;
    // Empty parts are dropped, at the ends as well as between two separators, so the leading and
    // the doubled underscores add nothing.
    split_string("__diff__ROUTING_1_", "_", parts);
    EXPECT_EQ((std::vector<std::string>{"diff", "ROUTING", "1"}), parts);

    testsupport::TempDir dir;
    dir.WriteFile("7/sub/a.db", "x");
    std::vector<std::string> files;
    // Walks into subdirectories and collects files alone. The printed indent shows the depth: 1
    // space for 7/, 5 for sub/ and 9 for a.db.
    recursion_scan_dir_file(dir.Path().c_str(), 1, files);
    // A directory that cannot be opened prints one line and leaves the files found so far in the
    // list.
    recursion_scan_dir_file((dir / "absent").c_str(), 1, files);
    EXPECT_EQ((std::vector<std::string>{dir / "7/sub/a.db"}), files);
    // One level only, entries not classified.
    files.clear();
    // This scan appends the directory sub itself, where the recursive one would descend into it. A
    // null path prints a line and a path to a file prints nothing; neither adds an entry.
    scan_one_dir((dir / "7").c_str(), files);
    scan_one_dir(nullptr, files);
    scan_one_dir((dir / "7/sub/a.db").c_str(), files);
    EXPECT_EQ((std::vector<std::string>{dir / "7/sub"}), files);
    EXPECT_EQ("sub = diff\nsub = ROUTING\nsub = 1\n 7/\n     sub/\n         a.db\ncan't open dir.\nwholePath= " +
                  (dir / "7/sub") + "\n dir_name is null ! \n",
              out.Stop());
}

TEST(MapSyncNamesTest, PackedTileIdsAreRecognised)
{
    // A packed id marks its level L with bit 16 + L as the highest one set, and the Morton code
    // takes the lowest 2L + 1 bits; those between must be zero. For level 1 the marker is bit 17
    // and the code has 3 bits, so 7 fits and 8 does not. Level 13 leaves bits 0 to 26, which is
    // why bit 27 is refused, and level 15 uses the sign bit, so its ids are negative.
    struct Case
    {
        int id;
        bool valid;
    } cases[] = {
        {-5, true},                      // level 15
        {557467258, true},               // level 13
        {1 << 16, true},                 // level 0, Morton 0
        {(1 << 16) | 1, true},           // level 0, Morton 1
        {(1 << 16) | 2, false},          // a bit between Morton code and marker
        {(1 << 17) | 7, true},           // level 1
        {(1 << 17) | 8, false},
        {(1 << 29) | (1 << 27), false},  // level 13 with bit 27
        {123, false},                    // no level marker
        {0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, MS_IsValidPackedTileId(c.id)) << c.id;
}

// ---------------------------------------------------------------- reception

struct ReceptionReceived
{
    // One entry for each attempt to apply an update; messages refused beforehand add none, which
    // several tests rely on.
    std::vector<CBP_MAP_AIR_UPDATE> results;
};

// The context must be a living ReceptionReceived while this is registered; the fixture clears the
// registration before its member goes.
void RecordReception(void* pContext, const CBP_MAP_AIR_UPDATE& stResult)
{
    static_cast<ReceptionReceived*>(pContext)->results.push_back(stResult);
}

// Gives a test a fresh copy of the map with a reception working on it, and shortcuts for building
// updates and messages. Tests needing other limits copy m_stSettings, change the copy and make
// their own reception.
class MSReceptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root has to be set before the reception is built and the directories are made, since
        // all the paths used here derive from it.
        m_stSettings.strRootDirectory = m_map.ExeDir();
        m_pReception = std::make_unique<MSReception>(m_stSettings);
        ASSERT_EQ(0, m_pReception->PrepareDirectories());
        // A tile that is really in the map, so its id passes the check for packed ids and an
        // update of it changes an existing row.
        m_iRoutingTile = FirstTileId(m_map, "ROUTING.NDS", "routingTileTable");
        MS_RCF_MapAirUpdate(&RecordReception, &m_received);
    }
    // Drops the pointer to m_received before the fixture is destroyed.
    void TearDown() override { MS_RCF_MapAirUpdate(nullptr, nullptr); }

    // A routing update that replaces one tile's data.
    BlockUpdate RoutingUpdate(const std::string& strName, int iVariant)
    {
        // Different variant numbers give different tile data, so two updates of the same tile can
        // be told apart in the map.
        return RoutingTileUpdate(m_map, m_iRoutingTile, iVariant, strName);
    }
    // States the true number of records as the count. The name also goes into the name of the
    // message file, so messages of one test should use different names.
    std::string Message(const std::string& strName, const std::vector<RecordSpec>& records)
    {
        return PythonMessage(m_map.Dir() / (strName + ".msg"), static_cast<int>(records.size()), records);
    }
    std::string Routing() const { return m_map.BuildingBlockPath("ROUTING.NDS"); }
    std::string UpdateDir() const { return m_stSettings.UpdateDirectory(); }

    NdsTestMap m_map{"full"};
    MSSettings m_stSettings;
    // Held by pointer because it can be built only in SetUp, after the root directory is known.
    std::unique_ptr<MSReception> m_pReception;
    int m_iRoutingTile = 0;
    ReceptionReceived m_received;
};

TEST_F(MSReceptionTest, RecordMadeWithSqldiffIsAppliedAndItsFilesRemoved)
{
    // The update carries the blob to send and a database with the expected outcome, so success is
    // judged by an empty sqldiff between that and the map.
    const BlockUpdate update = RoutingUpdate("one", 1);
    const std::string strPayload = Message("one", {{m_iRoutingTile, mau::TT_ROUTING, update.strBlob}});
    const std::string strTile = std::to_string(m_iRoutingTile);

    OutputCapture out;
    m_pReception->HandleMessage(kHandledTopic, strPayload);
    // The capture is stopped before the checks, so that their own output does not mix with the
    // text under test.
    const std::string strOut = out.Stop();

    EXPECT_EQ("", SqlDiff(Routing(), update.strExpected));
    EXPECT_EQ("ok", IntegrityCheck(Routing()));
    ASSERT_EQ(1u, m_received.results.size());
    EXPECT_EQ(2, m_received.results[0].nUpdateKind);
    EXPECT_EQ(3, m_received.results[0].nStage);
    EXPECT_EQ(0, m_received.results[0].nNotCompleted);
    // The output tells the path of the record: it was written to a file, found again by the scan
    // of the update directory, and its name was split to learn kind and tile.
    EXPECT_EQ("\nMessage arrived\n " + strTile + "/\n     diff_ROUTING_" + strTile + ".db\nsub = diff\nsub = ROUTING\nsub = " +
                  strTile + "\n",
              strOut);
    // The tile's directory stays when its file is removed, so an existing directory says nothing
    // about an update still waiting.
    EXPECT_TRUE(fs::is_directory(UpdateDir() + "/" + strTile));
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(UpdateDir()));
    // The state goes as well once the update is applied; left there, the folder would grow with
    // each message.
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(m_stSettings.StateDirectory()));
}

TEST_F(MSReceptionTest, LaterDifferentUpdateOfTheSameTileAndKindIsAppliedToo)
{
    // Both updates of this test are stored under the same name, diff_ROUTING_ and the tile id.
    // Nothing kept from the first may make the second pass for done.
    const BlockUpdate first = RoutingUpdate("first", 2);
    m_pReception->HandleMessage(kHandledTopic, Message("first", {{m_iRoutingTile, mau::TT_ROUTING, first.strBlob}}));
    ASSERT_EQ("", SqlDiff(Routing(), first.strExpected));

    // Made only after the first was applied, because its expected database has to contain the
    // first change and this one.
    const BlockUpdate second = MakeBlockUpdate(
        m_map, "ROUTING.NDS",
        "DELETE FROM routingTileTable WHERE id = (SELECT max(id) FROM routingTileTable);", "second");
    m_pReception->HandleMessage(kHandledTopic,
                                Message("second", {{m_iRoutingTile, mau::TT_ROUTING, second.strBlob}}));
    EXPECT_EQ("", SqlDiff(Routing(), second.strExpected));
    EXPECT_EQ("ok", IntegrityCheck(Routing()));
    ASSERT_EQ(2u, m_received.results.size());
    EXPECT_EQ(0, m_received.results[1].nNotCompleted);
}

TEST_F(MSReceptionTest, TwoRecordsOfOneTileAndKindApplyOnlyTheSecond)
{
    // Both are made from the same untouched map. The records share tile and kind and so the file
    // name: the second replaces the first on disk before anything is applied, which is why a
    // single result arrives.
    const BlockUpdate first = RoutingUpdate("a", 3);
    const BlockUpdate second = RoutingUpdate("b", 4);
    m_pReception->HandleMessage(kHandledTopic, Message("ab", {{m_iRoutingTile, mau::TT_ROUTING, first.strBlob},
                                                              {m_iRoutingTile, mau::TT_ROUTING, second.strBlob}}));
    EXPECT_EQ("", SqlDiff(Routing(), second.strExpected));
    EXPECT_EQ(1u, m_received.results.size());
}

TEST_F(MSReceptionTest, LaneRecordOfTileMinusFiveIsAppliedUnderDirectoryMinusFive)
{
    // x'010000': a lane tile without external tiles and attribute maps.
    const BlockUpdate update = MakeBlockUpdate(
        m_map, "LANE.NDS", "INSERT INTO laneTileTable(id, ndsData) VALUES(-5, x'010000');", "lane");
    // The minus sign has to survive the way through the directory name, the file name and its
    // splitting; the printed parts and the row read back at the end show that it does.
    OutputCapture out;
    m_pReception->HandleMessage(kHandledTopic, Message("lane", {{-5, mau::TT_LANE, update.strBlob}}));
    const std::string strOut = out.Stop();
    EXPECT_NE(std::string::npos, strOut.find(" -5/\n     diff_LANE_-5.db\nsub = diff\nsub = LANE\nsub = -5\n"))
        << strOut;
    EXPECT_TRUE(fs::is_directory(UpdateDir() + "/-5"));
    EXPECT_EQ("", SqlDiff(m_map.BuildingBlockPath("LANE.NDS"), update.strExpected));
    const auto rows = testsupport::QueryRows(m_map.BuildingBlockPath("LANE.NDS"),
                                             "SELECT hex(ndsData) FROM laneTileTable WHERE id = -5");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("010000", rows[0][0]);
}

TEST_F(MSReceptionTest, MessageOnAnotherTopicOnlyPrintsItsLine)
{
    // The payload is one that would be applied on the right topic, so the topic alone is the
    // reason why nothing happens. The arrival line is printed before the topic is looked at.
    const BlockUpdate update = RoutingUpdate("other", 5);
    const std::string strBefore = BlockDigests(m_map);
    OutputCapture out;
    m_pReception->HandleMessage("/mau/zevra/hd/partial/1",
                                Message("other", {{m_iRoutingTile, mau::TT_ROUTING, update.strBlob}}));
    EXPECT_EQ("\nMessage arrived\n", out.Stop());
    EXPECT_EQ(strBefore, BlockDigests(m_map));
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(UpdateDir()));
    EXPECT_TRUE(m_received.results.empty());
}

// Every refused message leaves the three building blocks byte-identical,
// writes nothing, reaches no callback and says why in the log.
TEST_F(MSReceptionTest, RefusedMessagesWriteNothingAndSayWhy)
{
    // The good update is the base of many bad ones. It is applied at the very end, which proves
    // that the refusals were due to the alteration and not to the update itself.
    const BlockUpdate routing = RoutingUpdate("good", 6);
    // A valid update, but for another building block: sent as a routing record it names no table
    // of the routing database.
    const BlockUpdate landmark = MakeBlockUpdate(
        m_map, "LANDMARK.NDS", "DELETE FROM landmarkSignTileTable WHERE id = (SELECT min(id) FROM landmarkSignTileTable);",
        "landmark");
    const std::string strText = m_map.Dir().WriteFile("text.rbu", "this is no database at all, only some words");
    // An update database with a view or a trigger beside its data table.
    const std::string strWithView = m_map.Dir() / "view.rbu";
    // The view and the trigger go into copies, because the original blob is still needed
    // unchanged.
    fs::copy_file(routing.strBlob, strWithView);
    testsupport::ExecSql(strWithView, "CREATE VIEW data_routingAuxTileTable AS SELECT * FROM data_routingTileTable;");
    const std::string strWithTrigger = m_map.Dir() / "trigger.rbu";
    fs::copy_file(routing.strBlob, strWithTrigger);
    testsupport::ExecSql(strWithTrigger, "CREATE TRIGGER t AFTER UPDATE ON rbu_count BEGIN SELECT 1; END;");
    // 100 bytes are exactly the length of SQLite's file header. The check of the first bytes
    // passes and the refusal has to come from reading the database.
    const std::string strTruncated = m_map.Dir().WriteFile(
        "truncated.rbu", testsupport::ReadFileText(routing.strBlob).substr(0, 100));
    // Tiles the map reader cannot read: bytes that are no tile, and the first
    // half of a tile, which sqldiff writes as a delta.
    const std::string strTile = std::to_string(m_iRoutingTile);
    // The row and the table are right and only the tile's bytes are not, so this case gets past
    // the checks of the database and fails in the decoding.
    const BlockUpdate noTile = MakeBlockUpdate(
        m_map, "ROUTING.NDS", "UPDATE routingTileTable SET ndsData = x'0102030405' WHERE id = " + strTile + ";",
        "notile");
    const BlockUpdate delta = MakeBlockUpdate(
        m_map, "ROUTING.NDS",
        "UPDATE routingTileTable SET ndsData = substr(ndsData, 1, length(ndsData) / 2) WHERE id = " + strTile + ";",
        "delta");

    // Complete except for the count, which is never set; the record itself is valid and is reused
    // for the next message.
    mau::mau_nds_rbu_tile_record_list noCount;  // a required field missing
    auto* pRecord = noCount.add_lsttilerecord();
    pRecord->set_tid(m_iRoutingTile);
    pRecord->set_tt(mau::TT_ROUTING);
    pRecord->set_size(1);
    pRecord->set_blob(testsupport::ReadFileText(routing.strBlob));
    // Here the count is set, so the kind is what makes the message incomplete: the declared value
    // is cleared and 7 is added as a field the schema does not know.
    mau::mau_nds_rbu_tile_record_list kindSeven;
    kindSeven.set_count(1);
    *kindSeven.add_lsttilerecord() = *pRecord;
    kindSeven.mutable_lsttilerecord(0)->clear_tt();
    kindSeven.mutable_lsttilerecord(0)->mutable_unknown_fields()->AddVarint(2, 7);
    const std::string strGood = Message("good", {{m_iRoutingTile, mau::TT_ROUTING, routing.strBlob}});

    // The last member is a piece of the log line, so a case passes only when it is refused for its
    // own reason and not for another that happens to strike first.
    struct Case
    {
        const char* name;
        std::string payload;
        std::string why;
    } cases[] = {
        {"not protobuf", "\x0a\xff\xff\xff garbage", "no complete"},
        {"truncated payload", strGood.substr(0, strGood.size() / 2), "no complete"},
        {"required field missing", noCount.SerializePartialAsString(), "no complete"},
        {"kind 7", kindSeven.SerializePartialAsString(), "no complete"},
        {"kind none", Message("none", {{m_iRoutingTile, mau::TT_NONE, routing.strBlob}}), "no building block"},
        {"tile 123", Message("t123", {{123, mau::TT_ROUTING, routing.strBlob}}), "no valid packed tile id"},
        {"blob not SQLite", Message("text", {{m_iRoutingTile, mau::TT_ROUTING, strText}}), "header"},
        {"blob truncated", Message("trunc", {{m_iRoutingTile, mau::TT_ROUTING, strTruncated}}), "SQLite"},
        {"tables of another block", Message("lm", {{m_iRoutingTile, mau::TT_ROUTING, landmark.strBlob}}),
         "updates no table"},
        {"view", Message("view", {{m_iRoutingTile, mau::TT_ROUTING, strWithView}}), "view"},
        {"trigger", Message("trigger", {{m_iRoutingTile, mau::TT_ROUTING, strWithTrigger}}), "trigger"},
        {"no tile", Message("notile", {{m_iRoutingTile, mau::TT_ROUTING, noTile.strBlob}}),
         "routingTileTable.ndsData of tile " + strTile + " (in data_routingTileTable) does not decode"},
        {"tile by a delta", Message("delta", {{m_iRoutingTile, mau::TT_ROUTING, delta.strBlob}}),
         "routingTileTable.ndsData of tile " + strTile + " (in data_routingTileTable) is changed by a delta"},
        // A good record does not carry a bad one: the whole message goes.
        {"good then bad", Message("gb", {{m_iRoutingTile, mau::TT_ROUTING, routing.strBlob},
                                         {m_iRoutingTile, mau::TT_LANE, strText}}),
         "record 1"},
    };
    // Taken once for all cases: as none of them may change the map, a change by one would also
    // show in those after it.
    const std::string strBefore = BlockDigests(m_map);
    for (const Case& c : cases)
    {
        LogCapture log;
        OutputCapture out;
        m_pReception->HandleMessage(kHandledTopic, c.payload);
        // Just the arrival line: names printed after it would mean that the update directory was
        // scanned although the message had been refused.
        EXPECT_EQ("\nMessage arrived\n", out.Stop()) << c.name;
        EXPECT_EQ(strBefore, BlockDigests(m_map)) << c.name;
        // In the case of a good record followed by a bad one this shows that the checks of all
        // records come before the first file is written.
        EXPECT_EQ(std::vector<std::string>(), FilesBelow(UpdateDir())) << c.name;
        EXPECT_TRUE(m_received.results.empty()) << c.name;
        EXPECT_NE(std::string::npos, log.Joined().find("refused")) << c.name << ": " << log.Joined();
        EXPECT_NE(std::string::npos, log.Joined().find(c.why)) << c.name << ": " << log.Joined();
    }
    // And the reception goes on.
    m_pReception->HandleMessage(kHandledTopic, strGood);
    EXPECT_EQ("", SqlDiff(Routing(), routing.strExpected));
}

TEST_F(MSReceptionTest, StatedSizeThatDiffersIsLoggedAndTheRecordApplied)
{
    // The record states size 3 while the blob is longer. The blob's real length is what counts, so
    // the mismatch is worth a log line but no refusal.
    const BlockUpdate update = RoutingUpdate("size", 7);
    LogCapture log;
    m_pReception->HandleMessage(kHandledTopic,
                                Message("size", {{m_iRoutingTile, mau::TT_ROUTING, update.strBlob, 3}}));
    EXPECT_NE(std::string::npos, log.Joined().find("states size 3")) << log.Joined();
    EXPECT_EQ("", SqlDiff(Routing(), update.strExpected));
}

// Only regular files named <tile>/diff_<KIND>_<tile>.db are applied, also
// when left from earlier; everything else stays where it is.
TEST_F(MSReceptionTest, PendingUpdatesAreResumedAndOnlyExactRegularFilesApplied)
{
    // Of the five files placed here one is applied. The others differ from the pattern in one
    // point each: a symbolic link, the prefix x_, the number -07 and a folder too deep.
    const BlockUpdate routing = RoutingUpdate("pending", 8);
    const BlockUpdate lane = MakeBlockUpdate(
        m_map, "LANE.NDS", "INSERT INTO laneTileTable(id, ndsData) VALUES(-7, x'02');", "lane");
    const std::string strTile = std::to_string(m_iRoutingTile);
    // The full form of a file that is accepted: the folder carries the tile id, and the name
    // repeats it after the kind.
    const std::string strPending = UpdateDir() + "/" + strTile + "/diff_ROUTING_" + strTile + ".db";
    fs::create_directories(UpdateDir() + "/" + strTile + "/sub");
    fs::create_directories(UpdateDir() + "/-7");
    fs::copy_file(routing.strBlob, strPending);
    fs::create_symlink(lane.strBlob, UpdateDir() + "/-7/diff_LANE_-7.db");
    fs::copy_file(lane.strBlob, UpdateDir() + "/-7/x_LANE_-7.db");
    // Read as a number, -07 is -7 and would match the folder. The file is refused because the name
    // has to be the very one the program would make for this tile.
    fs::copy_file(lane.strBlob, UpdateDir() + "/-7/diff_LANE_-07.db");
    fs::copy_file(lane.strBlob, UpdateDir() + "/" + strTile + "/sub/diff_LANE_-7.db");
    // The routing block does change in this test, so its digest lies in the part cut off and the
    // remaining text is compared before and after.
    const std::string strLaneBefore = BlockDigests(m_map).substr(130);

    // A list with count 0 and no records is a complete message. It brings no update of its own but
    // starts the round over the files that are waiting, and other tests use it for that too.
    mau::mau_nds_rbu_tile_record_list empty;
    empty.set_count(0);
    LogCapture log;
    m_pReception->HandleMessage(kHandledTopic, empty.SerializeAsString());

    EXPECT_EQ("", SqlDiff(Routing(), routing.strExpected));
    EXPECT_FALSE(fs::exists(strPending));
    EXPECT_EQ(strLaneBefore, BlockDigests(m_map).substr(130));
    EXPECT_EQ((std::vector<std::string>{"-7/diff_LANE_-07.db", "-7/diff_LANE_-7.db", "-7/x_LANE_-7.db",
                                        strTile + "/sub/diff_LANE_-7.db"}),
              FilesBelow(UpdateDir()));
    // The four refused files reach no callback: a result is reported for an update that was tried,
    // not for one turned away by the checks.
    ASSERT_EQ(1u, m_received.results.size());
    // The first file left alone is named, the others within the second are
    // only counted; the summary counts them all.
    EXPECT_EQ(1u, CountOf(log.Joined(), "not applied\n") + CountOf(log.Joined(), "left alone\n")) << log.Joined();
    EXPECT_EQ(1u, CountOf(log.Joined(), "1 update(s) applied, 0 set aside, 4 refused, 0 waiting")) << log.Joined();
}

TEST_F(MSReceptionTest, FileOnDiskWithATriggerIsNotApplied)
{
    // The file is put on disk directly and so skips the checks made on a message. They have to be
    // repeated when files are applied, or a trigger could get in this way.
    const BlockUpdate routing = RoutingUpdate("trigger", 9);
    const std::string strTile = std::to_string(m_iRoutingTile);
    const std::string strFile = UpdateDir() + "/" + strTile + "/diff_ROUTING_" + strTile + ".db";
    fs::create_directories(UpdateDir() + "/" + strTile);
    fs::copy_file(routing.strBlob, strFile);
    testsupport::ExecSql(strFile, "CREATE TRIGGER t AFTER INSERT ON rbu_count BEGIN SELECT 1; END;");
    const std::string strBefore = BlockDigests(m_map);
    LogCapture log;
    EXPECT_EQ(0, m_pReception->ApplyPendingUpdates());
    EXPECT_EQ(strBefore, BlockDigests(m_map));
    // A refused file stays where it is, unlike one that was tried and can never apply, which is
    // moved to the failed folder.
    EXPECT_TRUE(fs::exists(strFile));
    EXPECT_TRUE(m_received.results.empty());
    EXPECT_NE(std::string::npos, log.Joined().find("trigger")) << log.Joined();
}

// An update file that writes a tile the map reader cannot read (put there
// by hand, or left from before the reception checked tiles) can never apply:
// it is moved aside once and the map left byte for byte as it was.
TEST_F(MSReceptionTest, PendingFileWhoseTileIsNoTileIsMovedAsideOnce)
{
    // The emptied tile passes the check of the update's tables but does not decode. This counts as
    // a lasting failure, so one attempt is enough.
    const std::string strTile = std::to_string(m_iRoutingTile);
    const BlockUpdate empty = MakeBlockUpdate(
        m_map, "ROUTING.NDS", "UPDATE routingTileTable SET ndsData = x'' WHERE id = " + strTile + ";", "empty");
    const std::string strFile = UpdateDir() + "/" + strTile + "/diff_ROUTING_" + strTile + ".db";
    fs::create_directories(UpdateDir() + "/" + strTile);
    fs::copy_file(empty.strBlob, strFile);
    // Compares the files in the map folder, not just the rows, so a journal file left beside a
    // building block would be noticed too.
    const auto before = testsupport::SnapshotFiles(m_map.MapDir());
    LogCapture log;
    EXPECT_EQ(0, m_pReception->ApplyPendingUpdates());
    EXPECT_EQ(before, testsupport::SnapshotFiles(m_map.MapDir()));
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(UpdateDir()));
    EXPECT_EQ(1u, FilesBelow(m_pReception->FailedDirectory()).size());
    EXPECT_EQ(1u, CountOf(log.Joined(), "can never be applied")) << log.Joined();
    EXPECT_NE(std::string::npos, log.Joined().find("routingTileTable.ndsData of tile " + strTile)) << log.Joined();
    // Unlike a refused file this one is reported to the callback, as an update that did not
    // complete.
    ASSERT_EQ(1u, m_received.results.size());
    EXPECT_EQ(1, m_received.results[0].nNotCompleted);

    // The second round must not know the file any more: the number of results stays at one and the
    // new capture does not mention its name.
    LogCapture later;
    EXPECT_EQ(0, m_pReception->ApplyPendingUpdates());
    EXPECT_EQ(1u, m_received.results.size());
    EXPECT_EQ(std::string::npos, later.Joined().find("diff_ROUTING_" + strTile)) << later.Joined();
}

TEST_F(MSReceptionTest, WriteFailureIsLoggedAndTheMessageSkipped)
{
    // An ordinary file is put where the tile's directory would have to be created, so writing the
    // record fails although the message is valid.
    const BlockUpdate routing = RoutingUpdate("blocked", 10);
    // A file where the tile directory belongs.
    m_map.Dir().WriteFile(UpdateDir().substr(m_map.ExeDir().size() + 1) + "/" + std::to_string(m_iRoutingTile), "x");
    const std::string strBefore = BlockDigests(m_map);
    LogCapture log;
    m_pReception->HandleMessage(kHandledTopic,
                                Message("blocked", {{m_iRoutingTile, mau::TT_ROUTING, routing.strBlob}}));
    EXPECT_EQ(strBefore, BlockDigests(m_map));
    EXPECT_TRUE(m_received.results.empty());
    EXPECT_NE(std::string::npos, log.Joined().find("message skipped")) << log.Joined();
}

// Updates that pass the checks but can never apply (a column the table does
// not have, a row without an id, a row inserted a second time) are moved
// aside once; the first of them is logged at once, the others within the
// second only counted, and the message's summary line counts all three.
// Later messages neither try nor mention them.
TEST_F(MSReceptionTest, UpdatesThatCanNeverApplyAreMovedAsideOnce)
{
    // Four existing tiles: three for the bad records and one for the good update at the end, so
    // that their files do not replace one another.
    const auto ids = testsupport::QueryRows(Routing(), "SELECT id FROM routingTileTable ORDER BY id LIMIT 4");
    ASSERT_EQ(4u, ids.size());
    const int tids[] = {std::stoi(ids[0][0]), std::stoi(ids[1][0]), std::stoi(ids[2][0]), std::stoi(ids[3][0])};
    // Builds the updates by hand because sqldiff would not produce such rows.
    auto Rbu = [&](const std::string& strName, const std::string& strSql) {
        const std::string strRbu = m_map.Dir() / (strName + ".rbu");
        testsupport::ExecSql(strRbu, strSql);
        return strRbu;
    };
    // The record's tile id names the file, and the rows inside may carry other ids, here 1 and 3.
    // That keeps the checks before RBU satisfied and leaves the failure to RBU itself.
    const std::string strColumn = Rbu("column", "CREATE TABLE data_routingTileTable(id, payload, rbu_control);"
                                                "INSERT INTO data_routingTileTable VALUES(1, x'01', 0);");
    const std::string strNull = Rbu("null", "CREATE TABLE data_routingTileTable(id, ndsData, rbu_control);"
                                            "INSERT INTO data_routingTileTable VALUES(NULL, " +
                                                RoutingTileBlob(2) + ", 0);");
    const std::string strInsert = Rbu("insert", "CREATE TABLE data_routingTileTable(id, ndsData, rbu_control);"
                                                "INSERT INTO data_routingTileTable VALUES(3, " +
                                                    RoutingTileBlob(3) + ", 0);");
    // The insert of row 3 works this first time, since the map has no such tile. Sent again below,
    // the same blob meets its own row and can no longer apply.
    m_pReception->HandleMessage(kHandledTopic, Message("first", {{tids[2], mau::TT_ROUTING, strInsert}}));
    ASSERT_EQ(1u, m_received.results.size());
    ASSERT_EQ(0, m_received.results[0].nNotCompleted);

    LogCapture log;
    m_pReception->HandleMessage(kHandledTopic, Message("bad", {{tids[0], mau::TT_ROUTING, strColumn},
                                                               {tids[1], mau::TT_ROUTING, strNull},
                                                               {tids[2], mau::TT_ROUTING, strInsert}}));
    const std::string strBad = log.Joined();
    // One result from the first message and three from this one: each bad update was tried exactly
    // once.
    EXPECT_EQ(4u, m_received.results.size());
    EXPECT_EQ(1u, CountOf(strBad, "can never be applied")) << strBad;
    EXPECT_EQ(1u, CountOf(strBad, "3 record(s) written; 0 update(s) applied, 3 set aside, 0 refused, 0 waiting"))
        << strBad;
    // Exactly two lines for three failures: the line for the first of them and the summary. The
    // other two appear only in the numbers.
    EXPECT_EQ(2u, log.Messages().size()) << strBad;
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(UpdateDir()));
    EXPECT_EQ(3u, FilesBelow(m_pReception->FailedDirectory()).size());
    // Failed updates may not leave their progress behind either; a state without its update file
    // would serve nothing.
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(m_stSettings.StateDirectory()));
    EXPECT_EQ("", Leftovers(Routing()));

    // The next message costs its own record only.
    const BlockUpdate good = RoutingUpdate("good", 11);
    LogCapture later;
    m_pReception->HandleMessage(kHandledTopic, Message("good", {{tids[3], mau::TT_ROUTING, good.strBlob}}));
    // One more than before. Five results show that the three updates set aside were not tried
    // again with this message.
    EXPECT_EQ(5u, m_received.results.size());
    EXPECT_EQ(0, m_received.results.back().nNotCompleted);
    EXPECT_EQ("", SqlDiff(Routing(), good.strExpected));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::string::npos, later.Joined().find("_" + std::to_string(tids[i]) + ".")) << later.Joined();
}

// A failure that may pass (here: the state directory is gone) is tried with
// the next messages, three times in all, then moved aside.
TEST_F(MSReceptionTest, PassingFailuresAreTriedThreeTimesThenMovedAside)
{
    // After the folder is removed, a plain file takes its name, so the reception cannot simply
    // create the directory again and the failure lasts through all attempts.
    const BlockUpdate update = RoutingUpdate("later", 12);
    fs::remove_all(m_stSettings.StateDirectory());
    m_map.Dir().WriteFile("state", "a file where the state directory was");
    mau::mau_nds_rbu_tile_record_list empty;
    empty.set_count(0);
    LogCapture log;
    // The first attempt comes with this message and the second and third with the first two empty
    // ones. The last empty message finds nothing left, hence three results from four messages.
    m_pReception->HandleMessage(kHandledTopic, Message("later", {{m_iRoutingTile, mau::TT_ROUTING, update.strBlob}}));
    for (int i = 0; i < 3; ++i)
        m_pReception->HandleMessage(kHandledTopic, empty.SerializeAsString());
    EXPECT_EQ(3u, m_received.results.size());
    // The second attempt follows within the second: counted, not written.
    EXPECT_EQ(1u, CountOf(log.Joined(), "tried again with the next message")) << log.Joined();
    EXPECT_EQ(1u, CountOf(log.Joined(), "after 3 attempts")) << log.Joined();
    EXPECT_EQ(1u, CountOf(log.Joined(), "1 record(s) written; 0 update(s) applied, 0 set aside, 0 refused, 1 waiting"))
        << log.Joined();
    EXPECT_EQ(1u, CountOf(log.Joined(), "0 record(s) written; 0 update(s) applied, 0 set aside, 0 refused, 1 waiting"))
        << log.Joined();
    // The summary of the third attempt: the update changes from waiting to set aside. The four
    // summaries checked here belong to the four messages in turn.
    EXPECT_EQ(1u, CountOf(log.Joined(), "0 record(s) written; 0 update(s) applied, 1 set aside")) << log.Joined();
    EXPECT_EQ(1u, CountOf(log.Joined(), "0 record(s) written; 0 update(s) applied, 0 set aside, 0 refused, 0 waiting"))
        << log.Joined();
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(UpdateDir()));
    // The update is kept in the failed folder because the cause was not a full disk; in that case
    // it would be deleted, as a later test shows.
    EXPECT_EQ(1u, FilesBelow(m_pReception->FailedDirectory()).size());
    EXPECT_EQ("", Leftovers(Routing()));
}

// An update that re-inserts a routing tile the map has: it passes every
// check before RBU and can never apply (its row is there already).
std::string ReinsertedTile(const NdsTestMap& map, const std::string& strName, int tid)
{
    // The data is copied from the map itself, so it is sure to decode, and rbu_control 0 asks for
    // an insert. That insert fails on the primary key as the tile exists.
    const std::string strRbu = map.Dir() / (strName + ".rbu");
    testsupport::ExecSql(strRbu, "ATTACH '" + map.BuildingBlockPath("ROUTING.NDS") + "' AS map;"
                                 "CREATE TABLE data_routingTileTable(id, ndsData, rbu_control);"
                                 "INSERT INTO data_routingTileTable SELECT id, ndsData, 0 FROM map.routingTileTable "
                                 "WHERE id = " + std::to_string(tid) + ";");
    return strRbu;
}

// Records of consecutive tile ids from tidFirst, all with the same blob.
std::vector<RecordSpec> SameBlobRecords(int tidFirst, int nRecords, const std::string& strBlob)
{
    // A run that starts too close to the end of a level would leave the valid ids and have the
    // whole message refused, so each id is checked here where the cause is easy to see.
    std::vector<RecordSpec> records;
    for (int i = 0; i < nRecords; ++i)
    {
        EXPECT_TRUE(MS_IsValidPackedTileId(tidFirst + i)) << tidFirst + i;
        records.push_back({tidFirst + i, mau::TT_ROUTING, strBlob});
    }
    return records;
}

// A message of many records that all fail: each kind of line is written at
// most once a second (the others counted), the message ends with one
// summary line, and the set-aside folder keeps its bound.
TEST_F(MSReceptionTest, ManyFailingRecordsLogOneLineASecondPerKindAndASummary)
{
    // All 300 records carry the same blob under different tile ids, which gives 300 files, each
    // failing in the same way.
    const int kRecords = 300;
    MSSettings settings = m_stSettings;
    // Far fewer than the records, so that the folder has to drop old updates again and again and
    // that kind of line is put to the test as well.
    settings.nFailedMaxFiles = 5;
    MSReception reception(settings);
    // Built here: the Python builder would take all records on its command
    // line.
    mau::mau_nds_rbu_tile_record_list list;
    list.set_count(kRecords);
    const std::string strBlob = testsupport::ReadFileText(ReinsertedTile(m_map, "flood", m_iRoutingTile));
    // Used only for the checked ids. The blob is left empty here and set once per record below
    // from the file already read.
    for (const RecordSpec& record : SameBlobRecords(m_iRoutingTile + 1, kRecords, std::string()))
    {
        mau::mau_nds_rbu_tile_record* pRecord = list.add_lsttilerecord();
        pRecord->set_tid(record.tid);
        pRecord->set_tt(mau::TT_ROUTING);
        pRecord->set_size(static_cast<int32_t>(strBlob.size()));
        pRecord->set_blob(strBlob);
    }
    const std::string strMessage = list.SerializeAsString();
    const std::string strBefore = BlockDigests(m_map);
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    reception.HandleMessage(kHandledTopic, strMessage);
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A kind of line may appear at the start and once more for each full second: if the message
    // took 2.4 seconds, three lines are allowed. The measured time keeps the test valid on a slow
    // machine.
    const size_t nPerKind = 1 + static_cast<size_t>(dSeconds);
    const std::string strLog = log.Joined();
    EXPECT_EQ(strBefore, BlockDigests(m_map));
    EXPECT_EQ(static_cast<size_t>(kRecords), m_received.results.size());
    EXPECT_EQ(1u, CountOf(strLog, "300 record(s) written; 0 update(s) applied, 300 set aside, 0 refused, 0 waiting"))
        << strLog;
    // The summary has to be the last line, after all single failures, so its numbers are final.
    EXPECT_NE(std::string::npos, log.Messages().back().find("300 record(s) written")) << strLog;
    EXPECT_GE(CountOf(strLog, "can never be applied"), 1u);
    EXPECT_LE(CountOf(strLog, "can never be applied"), nPerKind) << dSeconds << " s\n" << strLog;
    EXPECT_GE(CountOf(strLog, "removed, the oldest in"), 1u);
    EXPECT_LE(CountOf(strLog, "removed, the oldest in"), nPerKind) << dSeconds << " s\n" << strLog;
    // Two kinds of line can occur, the failure and the removal of old files, and the summary comes
    // on top. A run of less than a second may thus write three lines at most.
    EXPECT_LE(log.Messages().size(), 2 * nPerKind + 1) << strLog;
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(UpdateDir()));
    // The five kept are the last five tried: the tile directories, still
    // there, list in the order the scan met them (both read the directory).
    std::vector<std::string> vecTried;
    for (const auto& entry : fs::directory_iterator(UpdateDir()))
        vecTried.push_back(entry.path().filename().string());
    // All the directories must still be there, otherwise the last five entries of the list would
    // not be the last five tried.
    ASSERT_EQ(static_cast<size_t>(kRecords), vecTried.size());
    std::vector<std::string> vecLastTried(vecTried.end() - 5, vecTried.end());
    std::vector<std::string> vecKept;
    // Cuts the prefix off the file name and takes as many characters as a tile id has. This relies
    // on the ids of the run having the same length.
    for (const std::string& strFile : FilesBelow(reception.FailedDirectory()))
        vecKept.push_back(strFile.substr(std::string("diff_ROUTING_").size(), vecLastTried[0].size()));
    // The names from the failed folder are compared in sorted order, so the directory order,
    // needed until here to find the last five, is given up now.
    std::sort(vecLastTried.begin(), vecLastTried.end());
    EXPECT_EQ(vecLastTried, vecKept);
}

// The set-aside folder keeps the settings' count and bytes, the newest
// updates staying; an update beyond the bound on its own is not kept.
TEST_F(MSReceptionTest, SetAsideFolderKeepsItsBoundsWithTheNewestUpdates)
{
    // Six updates fail in each case, three older and three newer ones. Their ids start at offsets
    // 1 and 11, so the id of a kept file tells which message it came from.
    const std::string strBlob = ReinsertedTile(m_map, "bound", m_iRoutingTile);
    const size_t nBlob = fs::file_size(strBlob);
    const std::string strFirst = Message("older", SameBlobRecords(m_iRoutingTile + 1, 3, strBlob));
    const std::string strSecond = Message("newer", SameBlobRecords(m_iRoutingTile + 11, 3, strBlob));
    // Each case tightens one bound. Room for 2.5 blobs keeps two files, since a third would exceed
    // it; one byte less than a blob keeps none; and 64u << 20 are the 67108864 bytes named in the
    // expected line.
    struct Case
    {
        const char* name;
        size_t maxFiles;
        size_t maxBytes;
        size_t kept;
        const char* line;
    } cases[] = {
        {"count", 2, 64u << 20, 2, "removed, the oldest in"},
        {"bytes", 20, nBlob * 5 / 2, 2, "removed, the oldest in"},
        {"none kept", 0, 64u << 20, 0, "updates and 67108864 bytes)"},
        {"larger than the bound", 20, nBlob - 1, 0, "keeps at most 20 updates and"},
    };
    for (const Case& c : cases)
    {
        // The cases share one failed folder, so files kept by the case before would count towards
        // the bound of this one.
        fs::remove_all(m_pReception->FailedDirectory());
        MSSettings settings = m_stSettings;
        settings.nFailedMaxFiles = c.maxFiles;
        settings.nFailedMaxBytes = c.maxBytes;
        MSReception reception(settings);
        LogCapture log;
        reception.HandleMessage(kHandledTopic, strFirst);
        reception.HandleMessage(kHandledTopic, strSecond);
        const std::vector<std::string> kept = FilesBelow(reception.FailedDirectory());
        ASSERT_EQ(c.kept, kept.size()) << c.name << "\n" << log.Joined();
        for (const std::string& strFile : kept)
        {
            // stoi stops at the first character that is no digit, so the rest of the name after
            // the id does not matter.
            const int tid = std::stoi(strFile.substr(std::string("diff_ROUTING_").size()));
            EXPECT_GE(tid, m_iRoutingTile + 11) << c.name << ": " << strFile;
        }
        EXPECT_NE(std::string::npos, log.Joined().find(c.line)) << c.name << "\n" << log.Joined();
        EXPECT_EQ(std::vector<std::string>(), FilesBelow(UpdateDir())) << c.name;
    }
}

// Mounts a tmpfs of nBytes on strDir in a mount namespace of the calling
// process's own (a user namespace too when it is not privileged); false
// when the machine does not allow it. For a forked child: the process must
// have one thread.
bool MountSmallFileSystem(const std::string& strDir, size_t nBytes)
{
    // A privileged process may have a mount namespace at once. Otherwise a user namespace is made
    // together with it, in which the process holds the rights to mount.
    if (unshare(CLONE_NEWNS) != 0)
    {
        // Read before the second unshare: inside a new user namespace without mappings these calls
        // would return placeholder ids, and the maps below would be wrong.
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // The kernel lets an unprivileged process write its group map only after setgroups has
        // been denied, so this comes first. Each stream is a temporary that is closed at the end
        // of its statement, which puts the writes into this order.
        std::ofstream("/proc/self/setgroups") << "deny";
        // Maps one id: the user outside becomes user 0 inside the namespace. The group is treated
        // likewise.
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    // Makes the mounts private down the whole tree, so the small file system does not spread to
    // the namespace the test was started from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    fs::create_directories(strDir);
    // The size is given in KiB and rounded down, so the file system can be up to 1023 bytes
    // smaller than asked for.
    const std::string strOptions = "size=" + std::to_string(nBytes / 1024) + "k,mode=0700";
    return mount("tmpfs", strDir.c_str(), "tmpfs", 0, strOptions.c_str()) == 0;
}

// On a disk that fills up: an update that fails for lack of space is tried
// three times and then removed, not set aside, so that the next, smaller
// update finds room. (Kept in the failed folder, the larger one would leave
// the disk full and the smaller fail too.)
TEST_F(MSReceptionTest, UpdateThatFailedForLackOfSpaceIsRemovedSoTheNextFindsRoom)
{
    // The sizes are chosen as a chain: the large update fits on the disk but cannot be written a
    // second time beside the map, and the small one succeeds only when the large one is gone.
    const size_t kMiB = 1u << 20;
    // New tiles: copies of the largest tile under new ids, about nBytes.
    auto Copies = [&](const std::string& strName, size_t nBytes, int iOffset) {
        const auto rows = testsupport::QueryRows(Routing(), "SELECT max(length(ndsData)) FROM routingTileTable");
        const size_t nTile = std::stoul(rows[0][0]);
        // The division rounds down and the 1 makes up for it: with a tile of 1000 bytes, 3 MiB
        // need 3145728 / 1000 + 1 = 3146 copies, or 3146000 bytes.
        const size_t nCopies = nBytes / nTile + 1;
        // The recursive query counts from 1 to the number of copies and inserts the largest tile
        // under offset + i, so the update consists of real tiles that decode.
        return MakeBlockUpdate(m_map, "ROUTING.NDS",
                               "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                                   std::to_string(nCopies) +
                                   ") INSERT INTO routingTileTable SELECT " + std::to_string(iOffset) +
                                   " + i, (SELECT ndsData FROM routingTileTable ORDER BY length(ndsData) DESC "
                                   "LIMIT 1) FROM k;",
                               strName);
    };
    // The offsets lie 100000000 apart, so the rows of the two updates cannot collide, and both
    // stay below 2147483647, the largest signed 32-bit number.
    const BlockUpdate large = Copies("large", 3 * kMiB, 2000000000);
    const BlockUpdate small = Copies("small", 1 * kMiB, 2100000000);
    ASSERT_GT(fs::file_size(large.strBlob), 3 * kMiB);
    // The two messages use different tiles. With the same tile and kind the small update would
    // replace the file of the large one and hide whether that was removed.
    const std::string strLarge = Message("large", {{m_iRoutingTile, mau::TT_ROUTING, large.strBlob}});
    const std::string strSmall = Message("small", {{m_iRoutingTile + 1, mau::TT_ROUTING, small.strBlob}});
    mau::mau_nds_rbu_tile_record_list empty;
    empty.set_count(0);
    const std::string strEmpty = empty.SerializeAsString();

    // The program's folders on a file system with 4.5 MiB to spare: room for
    // the large update but not for it and what RBU writes beside the map,
    // nor for the large one kept with the small one and its writing.
    size_t nUsed = 0;
    for (const char* szDir : {"map", "mau", "state"})
    {
        // Counts the bytes of the files and adds 4096 for each entry, directories included, as an
        // allowance for what the file system needs beyond the contents.
        for (const auto& entry : fs::recursive_directory_iterator(m_map.ExeDir() + "/" + szDir))
            nUsed += (entry.is_regular_file() ? entry.file_size() : 0) + 4096;
    }
    const std::string strSmallDisk = m_map.Dir() / "small-disk";
    const std::string strResult = m_map.Dir() / "result.txt";
    // The mounts must not touch the test program, so the scenario runs in a child. Checks made
    // there would not reach the parent's test result; the child writes its findings to a file
    // instead and the parent judges them.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // The size is what the copied folders use plus 4.5 MiB. Exit code 77 tells the parent that
        // the machine allows no such mount, which skips the test instead of failing it.
        if (!MountSmallFileSystem(strSmallDisk, nUsed + 9 * kMiB / 2))
            _exit(77);
        for (const char* szDir : {"map", "mau", "state"})
            fs::copy(m_map.ExeDir() + "/" + szDir, strSmallDisk + "/" + szDir, fs::copy_options::recursive);
        // The fixture's reception still points to the original folders, so the child makes its own
        // on the small disk.
        MSSettings settings = m_stSettings;
        settings.strRootDirectory = strSmallDisk;
        MSReception reception(settings);
        LogCapture log;
        // One message and two empty ones make the three attempts for the large update. Only then
        // is it removed, and the small one that follows has the room.
        reception.HandleMessage(kHandledTopic, strLarge);
        reception.HandleMessage(kHandledTopic, strEmpty);
        reception.HandleMessage(kHandledTopic, strEmpty);
        reception.HandleMessage(kHandledTopic, strSmall);
        const std::string strRouting = settings.ProductDirectory() + "ROUTING.NDS";
        // Written outside the small disk, which may be full and disappears with the child's
        // namespace.
        std::ofstream result(strResult);
        result << "small applied: " << (SqlDiff(strRouting, small.strExpected).empty() ? "yes" : "no") << "\n"
               << "integrity: " << IntegrityCheck(strRouting) << "\n"
               << "failed: " << FilesBelow(reception.FailedDirectory()).size() << "\n"
               << "pending: " << FilesBelow(settings.UpdateDirectory()).size() << "\n"
               << "leftovers: " << Leftovers(strRouting) << "|\n"
               << log.Joined();
        // Closed by hand, because _exit neither runs destructors nor flushes streams. It is used
        // all the same so that the child does not clean up the temporary folders the parent still
        // needs.
        result.close();
        _exit(0);
    }
    int iStatus = -1;
    // The status must come from a regular exit; a child ended by a signal is a failure and not a
    // machine without namespaces.
    ASSERT_EQ(pid, waitpid(pid, &iStatus, 0));
    ASSERT_TRUE(WIFEXITED(iStatus)) << iStatus;
    if (WEXITSTATUS(iStatus) == 77)
        GTEST_SKIP() << "no mount namespace with a tmpfs here";
    ASSERT_EQ(0, WEXITSTATUS(iStatus));
    const std::string strOut = testsupport::ReadFileText(strResult);
    EXPECT_EQ(1u, CountOf(strOut, "small applied: yes\n")) << strOut;
    EXPECT_EQ(1u, CountOf(strOut, "integrity: ok\n")) << strOut;
    EXPECT_EQ(1u, CountOf(strOut, "failed: 0\n")) << strOut;
    EXPECT_EQ(1u, CountOf(strOut, "pending: 0\n")) << strOut;
    EXPECT_EQ(1u, CountOf(strOut, "leftovers: |\n")) << strOut;
    // At least two lines name the full disk: one from an attempt that is to be repeated and the
    // one that gives up after the third.
    EXPECT_GE(CountOf(strOut, "(SQLite result 13: "), 2u) << strOut;
    EXPECT_EQ(1u, CountOf(strOut, "after 3 attempts (SQLite result 13: ")) << strOut;
    EXPECT_EQ(1u, CountOf(strOut, "removed, not kept on the full disk")) << strOut;
    EXPECT_EQ(1u, CountOf(strOut, "1 record(s) written; 1 update(s) applied, 0 set aside, 0 refused, 0 waiting"))
        << strOut;
}

// The records are read in place; whether a payload parses whole is what
// protobuf's own parser says, for payloads cut short, bytes changed and
// fields it does not know.
TEST_F(MSReceptionTest, PayloadsParseWholeExactlyWhenProtobufParsesThem)
{
    // A small valid message that serves as raw material. Its blobs are no databases, which is fine
    // here because only the verdict on the protobuf framing is compared.
    mau::mau_nds_rbu_tile_record_list list;
    list.set_count(2);
    for (int i = 0; i < 2; ++i)
    {
        auto* pRecord = list.add_lsttilerecord();
        pRecord->set_tid(m_iRoutingTile);
        pRecord->set_tt(mau::TT_ROUTING);
        pRecord->set_size(4);
        pRecord->set_blob("blob");
    }
    const std::string strGood = list.SerializeAsString();
    // Most payloads below are broken and protobuf would write a line for each failed parse; the
    // silencer lasts until the end of the test.
    google::protobuf::LogSilencer quiet;
    std::vector<std::string> payloads;
    // All beginnings of the message, from no bytes to the whole. Some stop between two fields and
    // others within one, and the two parsers must agree on which are complete.
    for (size_t n = 0; n <= strGood.size(); ++n)
        payloads.push_back(strGood.substr(0, n));
    for (size_t i = 0; i < strGood.size(); ++i)
    {
        // Puts each of these values at each position in turn. They hit tags, lengths and varints
        // alike: 0x80 and 0xFF have the continuation bit set, so a number goes on into the next
        // byte.
        for (unsigned char c : {0x00, 0x01, 0x02, 0x03, 0x04, 0x07, 0x0B, 0x0C, 0x10, 0x1A, 0x20, 0x7F, 0x80, 0xFF})
        {
            std::string strChanged = strGood;
            strChanged[i] = static_cast<char>(c);
            payloads.push_back(strChanged);
        }
    }
    // Unknown fields of every wire type, and a known field of another one.
    payloads.push_back(strGood + std::string("\x18\x05\x25\x01\x02\x03\x04\x29" "12345678" "\x32\x01x", 17));
    // A tag is the field number times 8 plus the wire type. 0x3B is 7 * 8 + 3 and opens group 7,
    // and 0x3C is 7 * 8 + 4 and closes it, so this group is complete and must be skipped.
    payloads.push_back(strGood + std::string("\x3B\x08\x01\x3C", 4));
    // The same group closed with 0x44, which is 8 * 8 + 4 and belongs to group 8. A reader that
    // accepts any closing tag would wrongly take this payload.
    payloads.push_back(strGood + std::string("\x3B\x08\x01\x44", 4));
    payloads.push_back(strGood + std::string("\x0A\x00", 2));
    // A closing tag with no group open, at the top level of the message.
    payloads.push_back(strGood + std::string("\x3C", 1));
    payloads.push_back(std::string("\x08\x00", 2));
    payloads.push_back(std::string());
    size_t nParsed = 0;
    for (const std::string& strPayload : payloads)
    {
        mau::mau_nds_rbu_tile_record_list parsed;
        const bool bProtobuf = parsed.ParseFromString(strPayload);
        nParsed += bProtobuf;
        // The other checks may object to the blobs at any time. Therefore only the phrase about an
        // incomplete payload is compared with protobuf's answer.
        const std::string strWhy = m_pReception->ValidateMessage(strPayload);
        EXPECT_EQ(bProtobuf, strWhy.find("payload is no complete") == std::string::npos)
            << testing::PrintToString(strPayload) << ": " << strWhy;
    }
    // If no payload parsed, both sides could agree by refusing everything; this makes sure that
    // valid ones were among them.
    EXPECT_GT(nParsed, 10u);
}

TEST_F(MSReceptionTest, PayloadAboveTheBoundIsRefusedBeforeItIsRead)
{
    MSSettings settings = m_stSettings;
    // Chosen below the size of a real update message, which the assertion further down confirms,
    // so a valid payload fails on its length alone.
    settings.nMaxMessageBytes = 2048;
    MSReception reception(settings);
    const BlockUpdate update = RoutingUpdate("big", 13);
    const std::string strPayload = Message("big", {{m_iRoutingTile, mau::TT_ROUTING, update.strBlob}});
    ASSERT_GT(strPayload.size(), 2048u);
    LogCapture log;
    reception.HandleMessage(kHandledTopic, strPayload);
    // A single line: the refusal ends the handling, and no summary follows for a message that was
    // not taken in.
    ASSERT_EQ(1u, log.Messages().size()) << log.Joined();
    EXPECT_NE(std::string::npos, log.Messages()[0].find("above the bound of 2048 bytes")) << log.Joined();
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(UpdateDir()));
    EXPECT_TRUE(m_received.results.empty());
}

// Before the map opens: an update that was being applied when the process
// ended continues; one that had not started waits for the next message;
// leftovers without progress are put right with one line per building
// block.
TEST_F(MSReceptionTest, StartUpContinuesInterruptedUpdatesAndPutsLeftoversRight)
{
    // Three building blocks in three situations: routing with an update under way, landmark with
    // one not yet begun, and lane with a leftover that has no state.
    const BlockUpdate routing = RoutingUpdate("interrupted", 14);
    const std::string strTile = std::to_string(m_iRoutingTile);
    const std::string strFile = UpdateDir() + "/" + strTile + "/diff_ROUTING_" + strTile + ".db";
    fs::create_directories(UpdateDir() + "/" + strTile);
    fs::copy_file(routing.strBlob, strFile);
    // The digest of the update file is part of the name of its state. Progress is thus tied to the
    // contents: a different update under the same file name does not find it.
    std::string strDigest;
    ASSERT_EQ(0, MS_UpdateDigest(strFile, strDigest));
    const std::string strState =
        m_stSettings.StateDirectory() + "state_ROUTING_" + strTile + "." + strDigest + ".db";
    SuspendRbu(Routing(), strFile, strState, 2 /* about to move it into place */, 0);
    ASSERT_EQ("-oal", Leftovers(Routing()));
    const BlockUpdate waiting = MakeBlockUpdate(
        m_map, "LANDMARK.NDS",
        "DELETE FROM landmarkSignTileTable WHERE id = (SELECT min(id) FROM landmarkSignTileTable);", "waiting");
    // This file has no state, which marks it as not started. Start-up leaves it alone and a later
    // message applies it.
    const std::string strWaiting = UpdateDir() + "/-9/diff_LANDMARK_-9.db";
    fs::create_directories(UpdateDir() + "/-9");
    fs::copy_file(waiting.strBlob, strWaiting);
    const std::string strLane = m_map.BuildingBlockPath("LANE.NDS");
    LeaveStaleWal(strLane, "DELETE FROM laneTileTable WHERE id = (SELECT min(id) FROM laneTileTable);", true);
    // Counted with the "-wal" in place. The recovery has to keep what a reader saw at that moment,
    // so the same number is expected afterwards.
    const auto lanesBefore = testsupport::QueryRows(strLane, "SELECT count(*) FROM laneTileTable");

    LogCapture log;
    // The return value counts the continued update; the repaired lane block and the waiting
    // landmark update do not add to it.
    EXPECT_EQ(1, m_pReception->RecoverAtStartUp());
    EXPECT_EQ("", SqlDiff(Routing(), routing.strExpected));
    EXPECT_EQ("", Leftovers(Routing()));
    EXPECT_EQ("", Leftovers(strLane));
    EXPECT_EQ(lanesBefore, testsupport::QueryRows(strLane, "SELECT count(*) FROM laneTileTable"));
    EXPECT_EQ("ok", IntegrityCheck(strLane));
    EXPECT_EQ(std::vector<std::string>{"-9/diff_LANDMARK_-9.db"}, FilesBelow(UpdateDir()));
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(m_stSettings.StateDirectory()));
    EXPECT_EQ(1u, CountOf(log.Joined(), "continued and applied")) << log.Joined();
    EXPECT_EQ(1u, CountOf(log.Joined(), "LANE.NDS: a leftover -wal written into the database")) << log.Joined();
    // One line for the continued update and one for the lane block. The waiting file is not
    // mentioned.
    EXPECT_EQ(2u, log.Messages().size()) << log.Joined();
    // The waiting one goes with the next message.
    mau::mau_nds_rbu_tile_record_list empty;
    empty.set_count(0);
    m_pReception->HandleMessage(kHandledTopic, empty.SerializeAsString());
    EXPECT_EQ("", SqlDiff(m_map.BuildingBlockPath("LANDMARK.NDS"), waiting.strExpected));
}

// A process that ended in an update's last stage, right after RBU renamed
// its "-oal" to the "-wal" or while it was writing the "-wal" into the
// database, leaves RBU's move recorded and the "-wal" beside the building
// block: start-up continues it (reading the building block's tables leaves
// the "-wal" alone), the update lands once, and the next message applies
// only its own records.
struct LastStageStop
{
    const char* name;
    // Together with the stage this picks the moment: step 1 is right after the move and step 2
    // lies within the writing of the "-wal" into the database.
    int iStep;  // the last-stage step after which the process ends
};

// A global, because the hook is a plain function without a context. It is set before the fork and
// the child works with its copy.
int g_iStopAfterStep = 0;

// _exit ends the process without destructors or exit handlers, so no connection is closed in order
// and the files stay as they would after a crash. Code 42 tells the parent that the stop came at
// the intended step.
void EndProcessAtStep(int iRbuState, int nStep)
{
    if (nStep == g_iStopAfterStep && iRbuState == SQLITE_RBU_STATE_CHECKPOINT)
        _exit(42);
}

// GoogleTest finds this function by its argument type and prints the case by name in its messages,
// where it would otherwise show raw bytes.
void PrintTo(const LastStageStop& stop, std::ostream* pOut)
{
    *pOut << stop.name;
}

// Adds the parameter to the reception fixture, so both stops run on a fresh map with the same
// helpers.
class MSReceptionLastStageStopTest : public MSReceptionTest, public ::testing::WithParamInterface<LastStageStop>
{
};

TEST_P(MSReceptionLastStageStopTest, StartUpContinuesTheUpdateAndAppliesItOnce)
{
    // New rows: applied a second time, they would break the primary key.
    const BlockUpdate routing = MakeBlockUpdate(
        m_map, "ROUTING.NDS", "INSERT INTO routingTileTable SELECT id + 100000000, ndsData FROM routingTileTable;",
        "stopped");
    // Prepared for the message after the recovery. It belongs to another building block, so any
    // mention of the routing block in that later log would point to work that was not finished.
    const BlockUpdate landmark = MakeBlockUpdate(
        m_map, "LANDMARK.NDS",
        "DELETE FROM landmarkSignTileTable WHERE id = (SELECT min(id) FROM landmarkSignTileTable);", "next");
    const std::string strMessage = Message("stopped", {{m_iRoutingTile, mau::TT_ROUTING, routing.strBlob}});
    g_iStopAfterStep = GetParam().iStep;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // Set in the child alone: the parent, which plays the restarted program, must get through
        // the last stage without being stopped.
        MS_SetLastStageStepHook(&EndProcessAtStep);
        MSReception(m_stSettings).HandleMessage(kHandledTopic, strMessage);
        // Reached when the hook did not strike. The code differs from 42, so the parent fails here
        // instead of testing a recovery that had nothing to recover.
        _exit(1);  // never stopped where it should
    }
    int iStatus = -1;
    ASSERT_EQ(pid, waitpid(pid, &iStatus, 0));
    ASSERT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 42) << iStatus;
    // Confirms the stage: the "-oal" has been renamed to "-wal", so the database is in the state
    // that the recovery below is about.
    ASSERT_TRUE(fs::exists(Routing() + "-wal")) << Leftovers(Routing());
    ASSERT_FALSE(fs::exists(Routing() + "-oal"));

    std::string strWal;
    // SQLite can write a "-wal" into its database and delete it when the last connection closes,
    // and that would destroy RBU's progress. The digests before and after reading the table names
    // show that this read leaves it untouched.
    ASSERT_EQ(0, MS_UpdateDigest(Routing() + "-wal", strWal));
    const std::string strLeft = Leftovers(Routing());
    std::set<std::string> setTables;
    std::string strError;
    ASSERT_EQ(0, MS_ReadTableNames(Routing(), setTables, strError)) << strError;
    EXPECT_EQ(1u, setTables.count("routingTileTable"));
    std::string strWalAfter;
    EXPECT_EQ(0, MS_UpdateDigest(Routing() + "-wal", strWalAfter));
    EXPECT_EQ(strWal, strWalAfter);
    // The set of files beside the database must not change either, so the read adds none that
    // would stay.
    EXPECT_EQ(strLeft, Leftovers(Routing()));

    LogCapture log;
    // A new object that knows nothing of the interrupted run, as in a restarted process. What it
    // needs to continue has to come from the files.
    MSReception started(m_stSettings);
    EXPECT_EQ(1, started.RecoverAtStartUp()) << log.Joined();
    EXPECT_EQ(1u, CountOf(log.Joined(), "continued and applied")) << log.Joined();
    // One line alone: the "-wal" was taken for progress to be continued and not also repaired as a
    // leftover.
    EXPECT_EQ(1u, log.Messages().size()) << log.Joined();
    // The inserted ids are the old ones plus 100000000. A second pass would break the primary key
    // and a lost one would leave rows missing, so equality means it was applied once.
    EXPECT_EQ("", SqlDiff(Routing(), routing.strExpected));
    EXPECT_EQ("ok", IntegrityCheck(Routing()));
    EXPECT_EQ("", Leftovers(Routing()));
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(UpdateDir()));
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(m_stSettings.StateDirectory()));
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(started.FailedDirectory()));

    LogCapture next;
    started.HandleMessage(kHandledTopic, Message("next", {{-9, mau::TT_LANDMARK, landmark.strBlob}}));
    // Exactly one update is applied, the message's own. Had the routing file been left behind, it
    // would appear in these numbers.
    EXPECT_EQ(1u, CountOf(next.Joined(), "1 record(s) written; 1 update(s) applied, 0 set aside, 0 refused, 0 waiting"))
        << next.Joined();
    EXPECT_EQ(std::string::npos, next.Joined().find("ROUTING")) << next.Joined();
    EXPECT_EQ("", SqlDiff(m_map.BuildingBlockPath("LANDMARK.NDS"), landmark.strExpected));
    EXPECT_EQ("", SqlDiff(Routing(), routing.strExpected));
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(started.FailedDirectory()));
}

// The last argument turns the case name into the test's name. GoogleTest accepts only letters,
// digits and underscores there, so new cases need names of that form.
INSTANTIATE_TEST_SUITE_P(Stops, MSReceptionLastStageStopTest,
                         ::testing::Values(LastStageStop{"RightAfterTheMove", 1}, LastStageStop{"InTheCheckpoint", 2}),
                         [](const ::testing::TestParamInfo<LastStageStop>& info) { return info.param.name; });

TEST(MSReceptionDirectoriesTest, UpdateAndStateDirectoriesAreCreatedOrTheFailureLogged)
{
    testsupport::TempDir dir;
    MSSettings settings;
    // The root does not exist yet either, so the directories have to be created together with
    // their parents.
    settings.strRootDirectory = dir / "root";
    EXPECT_EQ(0, MSReception(settings).PrepareDirectories());
    EXPECT_TRUE(fs::is_directory(settings.UpdateDirectory()));
    EXPECT_TRUE(fs::is_directory(settings.StateDirectory()));

    // With a file as the root neither directory can be made. Two log lines show that the second is
    // still tried after the first has failed, so one run names both problems.
    settings.strRootDirectory = dir.WriteFile("file", "x");
    LogCapture log;
    EXPECT_EQ(-1, MSReception(settings).PrepareDirectories());
    EXPECT_EQ(2u, log.Messages().size()) << log.Joined();
}

}  // namespace
