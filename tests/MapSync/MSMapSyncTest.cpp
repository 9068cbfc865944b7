/*
 * Runs the map-sync module, mostly from MS_Initialize to MS_Destroy, against a local MQTT broker
 * and a generated map on disk. A test writes the settings file first, because the module takes the
 * port from it at start-up, then publishes update messages and waits for the map-update callback
 * on the client library's thread. Results are checked in the SQLite building blocks, the captured
 * output, the log and the broker's own log. The module and the thread pool are process-wide
 * singletons, so the fixture shuts both down after each of its tests.
 */
#include "MapSync/MSMapSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <iostream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "MapSync/MSInterface.h"
#include "MapSync/mau.pb.h"
#include "tests/MapSync/MapSyncFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace mapsynctest;
using testsupport::LogCapture;
using testsupport::MosquittoBroker;
using testsupport::NdsTestMap;
using testsupport::OutputCapture;
using testsupport::WaitUntil;

// Both texts are compared as a whole, so the spelling "topices" has to stay the same as in the
// module's output.
const char* const kConnected = "Connecting to the MQTT server...\nOK\n\nSubscribe topices...\nOK\n";
const char* const kFailure = "Connecting to the MQTT server...\nMQTT client connect failure.\n\n";

// The start-up lines without the client's connected message, which comes
// from the client library's thread at any point among them.
std::string WithoutConnectedMessage(std::string strText)
{
    // Only the first occurrence is cut. A second connected message would stay in the text and make
    // the comparison with kConnected fail.
    const std::string strLine = "\nConnection success\n";
    const size_t nPos = strText.find(strLine);
    if (nPos == std::string::npos)
        return strText;
    size_t nEnd = nPos + strLine.size();
    // The message may have a cause line, which is cut with it: nEnd then moves just past that
    // line's newline. 8 is the length of "\tcause: ".
    if (strText.compare(nEnd, 8, "\tcause: ") == 0)
        nEnd = strText.find('\n', nEnd) + 1;
    return strText.erase(nPos, nEnd - nPos);
}

// Results of the map-update callback, from the client library's thread.
struct SyncReceived
{
    // Guards results: the callback appends to it while the test's thread polls Count() or reads
    // the entries.
    std::mutex mtx;
    std::vector<CBP_MAP_AIR_UPDATE> results;
    // Takes the lock itself, so it must not be called by a thread that already holds mtx;
    // std::mutex is not recursive.
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(mtx);
        return results.size();
    }
};

// The context is the SyncReceived passed at registration and has to live as long as the
// registration does. The result is copied, so it can be read after the callback has returned.
void RecordSyncUpdate(void* pContext, const CBP_MAP_AIR_UPDATE& stResult)
{
    SyncReceived* pReceived = static_cast<SyncReceived*>(pContext);
    std::lock_guard<std::mutex> guard(pReceived->mtx);
    pReceived->results.push_back(stResult);
}

// A generated map as the program's directory, a broker of its own and the
// module's settings file pointing at it.
class MSMapSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_iRoutingTile = FirstTileId(m_map, "ROUTING.NDS", "routingTileTable");
        // Registered before any test starts the module, so that no applied update goes uncounted.
        MS_RCF_MapAirUpdate(&RecordSyncUpdate, &m_received);
    }
    void TearDown() override
    {
        // The engine's order: the thread pool stops first, map sync last.
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
        // Tests that call MS_Destroy themselves reach it again here, which is allowed: a repeated
        // call returns 0. The callback is unregistered only afterwards, since an update may still
        // be in progress until then and m_received must stay reachable for it.
        MS_Destroy();
        MS_RCF_MapAirUpdate(nullptr, nullptr);
    }

    // Must run before MS_Initialize. strExtra is appended as it stands, so it needs its own line
    // ends, as in "ConnectTimeout = 2\n".
    void WriteSettings(int iPort, const std::string& strExtra = std::string())
    {
        m_map.Dir().WriteFile("config/mapsync.ini", "BrokerPort = " + std::to_string(iPort) + "\n" + strExtra);
    }
    // Starts the broker, points the settings at it and starts the module;
    // the standard output of the start.
    std::string StartWithBroker()
    {
        // Broker, settings, module: the order matters, because MS_Initialize connects at once and
        // prints the failure text when it gets no connection.
        EXPECT_TRUE(m_broker.Start());
        WriteSettings(m_broker.Port());
        OutputCapture out;
        EXPECT_EQ(0, MS_Initialize());
        return out.Stop();
    }
    // Builds a message file from the records, with their number as the count, and publishes it.
    // The update is applied later on the client's thread, so callers wait on m_received or on
    // their own callback before they look at the map.
    std::string PublishUpdate(const std::string& strTopic, const std::string& strName,
                              const std::vector<RecordSpec>& records)
    {
        const std::string strFile = m_map.Dir() / (strName + ".msg");
        PythonMessage(strFile, static_cast<int>(records.size()), records);
        EXPECT_EQ(0, m_broker.PublishFile(strTopic, strFile));
        return strFile;
    }
    // In the result, strBlob is the path of the file to send as the record's blob, and strExpected
    // the path of a database that the routing block must equal once the update is applied.
    BlockUpdate RoutingUpdate(const std::string& strName, int iVariant)
    {
        return RoutingTileUpdate(m_map, m_iRoutingTile, iVariant, strName);
    }
    std::string Routing() const { return m_map.BuildingBlockPath("ROUTING.NDS"); }

    // GoogleTest builds a new fixture object for each test, so a test may change its map without
    // affecting the next one.
    NdsTestMap m_map{"full"};
    MosquittoBroker m_broker;
    SyncReceived m_received;
    int m_iRoutingTile = 0;
};

TEST_F(MSMapSyncTest, ConnectsWithTheClientOptionsAndSubscribesAtQos1)
{
    const std::string strOut = StartWithBroker();
    EXPECT_EQ(kConnected, WithoutConnectedMessage(strOut)) << strOut;
    // The comparison above leaves this message out, so its single occurrence is checked
    // separately.
    EXPECT_EQ(1u, CountOf(strOut, "\nConnection success\n")) << strOut;
    EXPECT_TRUE(GetSingleton4MapSync()->IsDiscoveryRunning());
    // Connected: no reconnect request.
    EXPECT_FALSE(GetSingleton4MapSync()->try_reconnect());
    const std::string strLog = m_broker.Log();
    // The broker logs protocol, clean-session flag and keep-alive: p2 is MQTT 3.1.1, c1 a clean
    // session and k20 a keep-alive of 20 seconds.
    EXPECT_NE(std::string::npos, strLog.find("as zevra_mn_vid_000001 (p2, c1, k20)")) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("Received SUBSCRIBE from zevra_mn_vid_000001")) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("/mau/zevra/hd/partial/# (QoS 1)")) << strLog;
    // The update and state directories exist from the start.
    EXPECT_TRUE(fs::is_directory(m_map.ExeDir() + "/mau/partial/zevra/hd/2"));
    EXPECT_TRUE(fs::is_directory(m_map.ExeDir() + "/state"));
}

TEST_F(MSMapSyncTest, WithoutBrokerStartUpGoesOnAfterTheFailureLine)
{
    // Nothing listens on a free port, so the connection attempt fails.
    WriteSettings(MosquittoBroker::FreePort());
    OutputCapture out;
    // A failed connection is not a failed start: the return value is still 0, and the output alone
    // tells the two apart.
    EXPECT_EQ(0, MS_Initialize());
    EXPECT_EQ(kFailure, out.Stop());
    EXPECT_FALSE(GetSingleton4MapSync()->IsDiscoveryRunning());
    // The client object exists even though it has not connected, so a non-null pointer says
    // nothing about the connection.
    EXPECT_NE(nullptr, GetSingleton4MapSync()->GetMqttClient());
    EXPECT_FALSE(GetSingleton4MapSync()->GetMqttClient()->is_connected());
}

TEST_F(MSMapSyncTest, UpdatesPublishedOnThePartialTopicAreApplied)
{
    StartWithBroker();
    const BlockUpdate first = RoutingUpdate("first", 1);
    PublishUpdate(kHandledTopic, "first", {{m_iRoutingTile, mau::TT_ROUTING, first.strBlob}});
    // The database is compared as soon as the callback has been counted, so the test relies on the
    // callback coming after the write.
    ASSERT_TRUE(WaitUntil([&] { return m_received.Count() == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ("", SqlDiff(Routing(), first.strExpected));
    EXPECT_EQ("ok", IntegrityCheck(Routing()));
    {
        // The block ends the lock before the next wait. Held any longer, it would deadlock the
        // test in Count() and stop the callback from recording the second result.
        std::lock_guard<std::mutex> guard(m_received.mtx);
        EXPECT_EQ(2, m_received.results[0].nUpdateKind);
        EXPECT_EQ(3, m_received.results[0].nStage);
        EXPECT_EQ(0, m_received.results[0].nNotCompleted);
    }

    // A second, different update of the same tile and kind.
    const BlockUpdate second = MakeBlockUpdate(
        m_map, "ROUTING.NDS", "DELETE FROM routingTileTable WHERE id = (SELECT max(id) FROM routingTileTable);",
        "second");
    // This update was built only after the first had been applied, because its expected database
    // is compared with the whole block, the first change included.
    PublishUpdate(kHandledTopic, "second", {{m_iRoutingTile, mau::TT_ROUTING, second.strBlob}});
    ASSERT_TRUE(WaitUntil([&] { return m_received.Count() == 2; }, std::chrono::seconds(20)));
    EXPECT_EQ("", SqlDiff(Routing(), second.strExpected));
    EXPECT_EQ("ok", IntegrityCheck(Routing()));
    std::lock_guard<std::mutex> guard(m_received.mtx);
    EXPECT_EQ(0, m_received.results[1].nNotCompleted);
}

// Refused inputs change nothing and are logged; the client keeps running, a
// record of tile -5 lands in directory "-5" and a message on another
// partial topic only prints its line.
TEST_F(MSMapSyncTest, RefusedInputsAndOtherTopicsLeaveTheMapAsItWas)
{
    StartWithBroker();
    // A good blob: the malformed messages below carry it too, so they are refused for the message
    // around it and not for its content.
    const BlockUpdate routing = RoutingUpdate("good", 2);
    const BlockUpdate landmark = MakeBlockUpdate(
        m_map, "LANDMARK.NDS",
        "DELETE FROM landmarkSignTileTable WHERE id = (SELECT min(id) FROM landmarkSignTileTable);", "landmark");
    const std::string strText = m_map.Dir().WriteFile("text.rbu", "no SQLite database here, only words");
    mau::mau_nds_rbu_tile_record_list noSize;
    // The record's size is left unset on purpose. That is why the message is later written with
    // SerializePartialAsString, which does not insist on required fields.
    noSize.set_count(1);
    auto* pRecord = noSize.add_lsttilerecord();
    pRecord->set_tid(m_iRoutingTile);
    pRecord->set_tt(mau::TT_ROUTING);
    pRecord->set_blob(testsupport::ReadFileText(routing.strBlob));
    mau::mau_nds_rbu_tile_record_list kindSeven = noSize;
    kindSeven.mutable_lsttilerecord(0)->set_size(1);
    kindSeven.mutable_lsttilerecord(0)->clear_tt();
    // The generated setter is meant for declared kinds, so 7 goes in as a raw varint of field 2 in
    // place of the cleared tt. On the wire this is the tag 0x10 (2 << 3, wire type 0) followed by
    // 0x07.
    kindSeven.mutable_lsttilerecord(0)->mutable_unknown_fields()->AddVarint(2, 7);

    const std::string strBefore = BlockDigests(m_map);
    LogCapture log;
    OutputCapture out;
    const std::vector<std::pair<std::string, std::string>> raw = {
        {"garbage", "\x12\x80\x80 not a message"},
        {"nosize", noSize.SerializePartialAsString()},
        {"kind7", kindSeven.SerializePartialAsString()},
    };
    // These three are published as raw files, because PublishUpdate builds its messages from
    // complete records.
    for (const auto& item : raw)
        ASSERT_EQ(0, m_broker.PublishFile(kHandledTopic, m_map.Dir().WriteFile(item.first + ".msg", item.second)));
    PublishUpdate(kHandledTopic, "text", {{m_iRoutingTile, mau::TT_ROUTING, strText}});
    // A landmark update sent under the routing kind: the file is a proper database, but its tables
    // do not belong to the kind.
    PublishUpdate(kHandledTopic, "other", {{m_iRoutingTile, mau::TT_ROUTING, landmark.strBlob}});
    // Nothing is wrong with this update except its topic, so it must be neither applied nor
    // counted as refused.
    PublishUpdate("/mau/zevra/hd/partial/1", "topic1", {{m_iRoutingTile, mau::TT_ROUTING, routing.strBlob}});
    // The marker: a good record of tile -5 after all of them.
    // x'010000': a lane tile without external tiles and attribute maps.
    const BlockUpdate lane = MakeBlockUpdate(
        m_map, "LANE.NDS", "INSERT INTO laneTileTable(id, ndsData) VALUES(-5, x'010000');", "lane");
    // From character 130 on, the digests cover the lane block, which the marker changes. The first
    // 130 characters must stay the same.
    const std::string strLaneBefore = BlockDigests(m_map).substr(130);
    // Sent last because messages are handled in order: once its callback has come, the earlier
    // ones have been dealt with and no fixed pause is needed.
    PublishUpdate(kHandledTopic, "lane", {{-5, mau::TT_LANE, lane.strBlob}});
    ASSERT_TRUE(WaitUntil([&] { return m_received.Count() == 1; }, std::chrono::seconds(20))) << log.Joined();
    const std::string strOut = out.Stop();

    // Five of the seven messages are refused: garbage, nosize, kind7, text and other. The two
    // remaining arrivals are topic1 and lane.
    EXPECT_EQ(5u, CountOf(log.Joined(), "refused, nothing written")) << log.Joined();
    EXPECT_EQ(7u, CountOf(strOut, "\nMessage arrived\n")) << strOut;
    EXPECT_EQ(strBefore.substr(0, 130), BlockDigests(m_map).substr(0, 130));
    EXPECT_NE(strLaneBefore, BlockDigests(m_map).substr(130));
    EXPECT_EQ("", SqlDiff(m_map.BuildingBlockPath("LANE.NDS"), lane.strExpected));
    EXPECT_NE(std::string::npos, strOut.find(" -5/\n     diff_LANE_-5.db\n")) << strOut;
    EXPECT_EQ(std::string::npos, strOut.find("diff_ROUTING")) << strOut;
    EXPECT_TRUE(fs::is_directory(m_map.ExeDir() + "/mau/partial/zevra/hd/2/-5"));
    // The directory "-5" stays, but the diff file named in the output is gone by now: no file may
    // be left below the update directory.
    EXPECT_EQ(std::vector<std::string>(), FilesBelow(m_map.ExeDir() + "/mau/partial/zevra/hd/2"));
}

TEST_F(MSMapSyncTest, BrokerStoppedWhileRunningIsReportedOnce)
{
    LogCapture log;
    OutputCapture out;
    {
        EXPECT_TRUE(m_broker.Start());
        WriteSettings(m_broker.Port());
        EXPECT_EQ(0, MS_Initialize());
    }
    // Peek() reads the text so far while the capture goes on. Waiting for the subscription makes
    // sure that the loss hits a running client and not the start-up.
    ASSERT_TRUE(WaitUntil([&] { return out.Peek().find("Subscribe topices...\nOK\n") != std::string::npos; }));
    m_broker.Stop();
    ASSERT_TRUE(WaitUntil([&] { return out.Peek().find("\nConnection lost\n") != std::string::npos; },
                          std::chrono::seconds(30)))
        << out.Peek();
    // Gives a second report time to appear; without the pause, the counts of exactly 1 below would
    // prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string strOut = out.Stop();
    EXPECT_EQ(1u, CountOf(strOut, "\nConnection lost\n")) << strOut;
    // And once in the log.
    EXPECT_EQ(1u, CountOf(log.Joined(), "the connection to the MQTT broker was lost")) << log.Joined();
    EXPECT_EQ(1u, CountOf(log.Joined(), "no map update arrives until the program starts again")) << log.Joined();
    EXPECT_FALSE(GetSingleton4MapSync()->GetMqttClient()->is_connected());
    // The rest goes on: the module shuts down normally.
    EXPECT_EQ(0, MS_Destroy());
}

TEST_F(MSMapSyncTest, CredentialsFromTheSettingsFileAreUsedAndNeverShown)
{
    const std::string strSecret = "pw-7c1e9a33-secret";
    // This broker asks for a user name and password and takes the place of m_broker, which is not
    // started in this test.
    MosquittoBroker broker("mapsync", strSecret);
    ASSERT_TRUE(broker.Start());
    struct Case
    {
        const char* name;
        std::string password;
        const char* output;
    } cases[] = {
        {"right password", strSecret, kConnected},
        {"wrong password", strSecret + "-wrong", kFailure},
    };
    for (const Case& c : cases)
    {
        WriteSettings(broker.Port(), "UserName = mapsync\nPassword = " + c.password + "\n");
        LogCapture log;
        OutputCapture out;
        EXPECT_EQ(0, MS_Initialize()) << c.name;
        const std::string strOut = out.Stop();
        EXPECT_EQ(c.output, WithoutConnectedMessage(strOut)) << c.name << ": " << strOut;
        // The wrong password begins with the right one, so a search for strSecret finds either of
        // them.
        EXPECT_EQ(std::string::npos, strOut.find(strSecret)) << c.name;
        EXPECT_EQ(std::string::npos, log.Joined().find(strSecret)) << c.name << ": " << log.Joined();
        EXPECT_NE(std::string::npos, log.Joined().find("with credentials")) << c.name << ": " << log.Joined();
        // Shut down inside the loop, so that the next MS_Initialize starts afresh with the other
        // password.
        MS_Destroy();
    }
}

// The shut-down waits for an update that is being applied on the client's
// thread before it deletes the client.
TEST_F(MSMapSyncTest, DestroyWaitsForTheApplicationInProgress)
{
    StartWithBroker();
    struct Gate
    {
        std::mutex mtx;
        std::condition_variable cv;
        bool bEntered = false;
        bool bOpen = false;
    } gate;
    // Replaces the fixture's callback, so m_received stays empty here. The new one reports that it
    // was entered and then holds the client's thread, and with it the update, until the test opens
    // the gate.
    MS_RCF_MapAirUpdate(
        [](void* pContext, const CBP_MAP_AIR_UPDATE&) {
            Gate* pGate = static_cast<Gate*>(pContext);
            std::unique_lock<std::mutex> lock(pGate->mtx);
            pGate->bEntered = true;
            pGate->cv.notify_all();
            // The wait releases mtx while it blocks; otherwise the test's thread could neither see
            // bEntered nor set bOpen.
            pGate->cv.wait(lock, [&] { return pGate->bOpen; });
        },
        &gate);
    const BlockUpdate update = RoutingUpdate("slow", 3);
    PublishUpdate(kHandledTopic, "slow", {{m_iRoutingTile, mau::TT_ROUTING, update.strBlob}});
    {
        std::unique_lock<std::mutex> lock(gate.mtx);
        // The predicate also covers a callback that came in before this wait began, whose
        // notification would otherwise be missed.
        ASSERT_TRUE(gate.cv.wait_for(lock, std::chrono::seconds(20), [&] { return gate.bEntered; }));
    }
    std::atomic<bool> bDestroyed{false};
    // MS_Destroy has to block here, so it gets a thread of its own. Called directly it would never
    // return, because this thread is the one that opens the gate.
    std::thread destroyer([&] {
        MS_Destroy();
        bDestroyed = true;
    });
    // Half a second in which an MS_Destroy that does not wait would have finished and set
    // bDestroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(bDestroyed.load());
    {
        std::lock_guard<std::mutex> lock(gate.mtx);
        gate.bOpen = true;
        gate.cv.notify_all();
    }
    // Joined before gate goes out of scope: the callback still uses it until MS_Destroy has
    // returned.
    destroyer.join();
    EXPECT_TRUE(bDestroyed.load());
    CMSingleton<CMThreadPool>::DestroySingletonInstance();
    EXPECT_EQ("", SqlDiff(Routing(), update.strExpected));
}

// A port that accepts the connection and never answers: the start-up goes on
// after the configured time-out (the library's default version waited 30 s
// twice, falling back to MQTT 3.1).
TEST_F(MSMapSyncTest, SilentBrokerPortHoldsTheStartUpNoLongerThanTheConnectTimeout)
{
    // A bare listening socket on which accept() is never called. The kernel completes the TCP
    // handshake from the backlog, so the client gets its connection and then waits for an MQTT
    // answer that does not come.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still 0 from the initialisation, so the system picks a free port, and
    // getsockname reads it back for the settings.
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(fd, 8));
    socklen_t nLength = sizeof(address);
    ASSERT_EQ(0, getsockname(fd, reinterpret_cast<sockaddr*>(&address), &nLength));
    WriteSettings(ntohs(address.sin_port), "ConnectTimeout = 2\n");
    OutputCapture out;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, MS_Initialize());
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(fd);
    EXPECT_EQ(kFailure, out.Stop());
    // With a time-out of 2 s this leaves one second for the rest of the start-up. A second attempt
    // of the same length would take about 4 s and fail the check.
    EXPECT_LT(dSeconds, 3.0);
    RecordProperty("StartUpSeconds", std::to_string(dSeconds));
}

// Another client taking the session over drops ours; it stays off, as a
// dropped client must (the library's default protocol version had it
// connect again by itself, clean and without its subscription).
TEST_F(MSMapSyncTest, DroppedClientDoesNotConnectAgainByItself)
{
    OutputCapture out;
    EXPECT_TRUE(m_broker.Start());
    WriteSettings(m_broker.Port());
    EXPECT_EQ(0, MS_Initialize());
    ASSERT_TRUE(WaitUntil([&] { return out.Peek().find("Subscribe topices...\nOK\n") != std::string::npos; }));
    // A broker must disconnect the existing client when another connects with the same client id,
    // so -i with the module's id forces the drop. The message itself goes to a topic outside the
    // module's subscription.
    const std::string strTakeOver = "mosquitto_pub -h 127.0.0.1 -p " + std::to_string(m_broker.Port()) +
                                    " -i zevra_mn_vid_000001 -t /other -m x";
    ASSERT_EQ(0, std::system(strTakeOver.c_str()));
    ASSERT_TRUE(WaitUntil([&] { return out.Peek().find("\nConnection lost\n") != std::string::npos; },
                          std::chrono::seconds(10)));
    // Leaves time for an automatic reconnect, which would print a second connected message and
    // fail the count below.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::string strOut = out.Stop();
    EXPECT_EQ(1u, CountOf(strOut, "\nConnection success\n")) << strOut;
    EXPECT_FALSE(GetSingleton4MapSync()->GetMqttClient()->is_connected());
}

// A map left with a "-wal" by a reader that came upon an update in place is
// put right before anything else, and the next update applies.
TEST_F(MSMapSyncTest, StaleWalIsPutRightAtStartUpAndTheNextUpdateApplies)
{
    LeaveStaleWal(Routing(), "DELETE FROM routingTileTable WHERE id = (SELECT max(id) FROM routingTileTable);",
                  true);
    // Counted before the start and again after it: writing the -wal into the database must not
    // change the number of rows a reader sees.
    const auto rowsBefore = testsupport::QueryRows(Routing(), "SELECT count(*) FROM routingTileTable");
    // The capture starts before the module, because the repair is logged during start-up.
    LogCapture log;
    StartWithBroker();
    EXPECT_EQ("", Leftovers(Routing()));
    EXPECT_EQ(rowsBefore, testsupport::QueryRows(Routing(), "SELECT count(*) FROM routingTileTable"));
    EXPECT_EQ(1u, CountOf(log.Joined(), "ROUTING.NDS: a leftover -wal written into the database")) << log.Joined();
    const BlockUpdate update = RoutingUpdate("after", 4);
    PublishUpdate(kHandledTopic, "after", {{m_iRoutingTile, mau::TT_ROUTING, update.strBlob}});
    ASSERT_TRUE(WaitUntil([&] { return m_received.Count() == 1; }, std::chrono::seconds(20))) << log.Joined();
    EXPECT_EQ("", SqlDiff(Routing(), update.strExpected));
    EXPECT_EQ("ok", IntegrityCheck(Routing()));
    EXPECT_EQ("", Leftovers(Routing()));
}

// The bound on one message comes from the settings: a longer one is refused
// with one line; the largest one taken is measured (peak memory above the
// idle client) and applied.
TEST_F(MSMapSyncTest, MessageBoundFromTheSettingsAndPeakMemoryOfTheLargestTaken)
{
    const size_t kBlobBytes = 16u << 20;
    const std::string strRbu = m_map.Dir() / "large.rbu";
    // Routing tiles of 1 MB each: no links, 262000 random external tile ids
    // (LEB128 F0 FE 0F), no other parts.
    testsupport::ExecSql(strRbu, "CREATE TABLE data_routingTileTable(id, ndsData, rbu_control);"
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 16) "
                                 "INSERT INTO data_routingTileTable SELECT 900000 + i, "
                                 "unhex('01000001F0FE0F' || hex(randomblob(1048000)) || '0000000000'), 0 FROM n;");
    const std::string strMessage = PythonMessage(m_map.Dir() / "large.msg", 1,
                                                 {{m_iRoutingTile, mau::TT_ROUTING, strRbu}});
    const size_t nMessage = strMessage.size();
    // The tile data alone is 16 * (7 + 1048000 + 5) = 16768192 bytes, just under 16 << 20 =
    // 16777216. The database's own page overhead takes the message past that.
    ASSERT_GT(nMessage, kBlobBytes);
    EXPECT_TRUE(m_broker.Start());
    // The bound is the exact size of the message, so this one is the largest that may be taken,
    // and the copy with 16 more bytes is over it.
    WriteSettings(m_broker.Port(), "MaxMessageBytes = " + std::to_string(nMessage) + "\n");
    EXPECT_EQ(0, MS_Initialize());

    LogCapture log;
    const std::string strLonger = m_map.Dir().WriteFile("longer.msg", strMessage + std::string(16, 'x'));
    ASSERT_EQ(0, m_broker.PublishFile(kHandledTopic, strLonger));
    ASSERT_TRUE(WaitUntil([&] { return CountOf(log.Joined(), "refused, nothing written") == 1; },
                          std::chrono::seconds(30)));
    EXPECT_NE(std::string::npos, log.Joined().find("above the bound of " + std::to_string(nMessage) + " bytes"))
        << log.Joined();

    // Reset only after the longer message has been refused, so that its memory is not part of the
    // measured peak.
    const size_t nIdle = testsupport::ResetPeakMemory();
    ASSERT_EQ(0, m_broker.PublishFile(kHandledTopic, m_map.Dir() / "large.msg"));
    ASSERT_TRUE(WaitUntil([&] { return m_received.Count() == 1; }, std::chrono::seconds(120))) << log.Joined();
    const size_t nPeak = testsupport::PeakMemory();
    // Still the one refusal from before: the message of exactly the bound was not refused.
    EXPECT_EQ(1u, CountOf(log.Joined(), "refused, nothing written")) << log.Joined();
    const auto rows =
        testsupport::QueryRows(Routing(), "SELECT count(*) FROM routingTileTable WHERE id BETWEEN 900001 AND 900016");
    // The rows were made with the ids 900000 + i for i from 1 to 16, hence this range and count.
    EXPECT_EQ("16", rows[0][0]);
    // The minimum keeps the unsigned subtraction from wrapping: with a peak of 90 and an idle
    // value of 100 it gives 90 - 90 = 0.
    const double dTimes = static_cast<double>(nPeak - std::min(nPeak, nIdle)) / static_cast<double>(nMessage);
    RecordProperty("MessageBytes", std::to_string(nMessage));
    RecordProperty("PeakAboveIdleBytes", std::to_string(nPeak - std::min(nPeak, nIdle)));
    std::cout << "message " << nMessage << " bytes, peak " << nPeak - std::min(nPeak, nIdle)
              << " bytes above idle: " << dTimes << " times its size\n";
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer uses a lot of memory of its own, so the factor is checked only in builds
    // without it.
    EXPECT_LT(dTimes, 3.0);
#endif
}

// A plain TEST without the fixture: no map, settings or broker is needed to shut down a module
// that is not running.
TEST(MSMapSyncLifecycleTest, DestroyWithoutInitializeAndAgain)
{
    EXPECT_EQ(0, MS_Destroy());
    EXPECT_EQ(nullptr, GetSingleton4MapSync()->GetMqttClient());
    // False is also the answer while connected, so it means only that no reconnect was requested,
    // not that a connection exists.
    EXPECT_FALSE(GetSingleton4MapSync()->try_reconnect());
    EXPECT_EQ(0, MS_Destroy());
}

}  // namespace
