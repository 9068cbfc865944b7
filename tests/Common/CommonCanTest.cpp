#include "Common/communication/CanProcess/CommonCan.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SocketPairCanBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::MakeCanFrame;
using testsupport::SocketPairCanBus;

canBusElem Elem(const can_frame& frame)
{
    canBusElem elem;
    elem.frame = frame;
    return elem;
}

bool SameFrame(const can_frame& a, const can_frame& b)
{
    return a.can_id == b.can_id && a.can_dlc == b.can_dlc && std::memcmp(a.data, b.data, sizeof(a.data)) == 0;
}

// The pool is closed after every test, before the fixture's object goes, so
// that no sender outlives the object it works on.
class CommonCanTest : public ::testing::Test
{
protected:
    void TearDown() override { CMSingleton<CMThreadPool>::DestroySingletonInstance(); }

    CommonCan m_can;

    const can_frame m_A = MakeCanFrame(0x3A0, {0x20, 0x00, 0x48, 0x3C, 0x00, 0x0A, 0x40, 0x00});
    const can_frame m_B = MakeCanFrame(0x80012345, {0xFF});  // extended identifier, one byte
    const can_frame m_C = MakeCanFrame(0x3A5, {});
};

TEST_F(CommonCanTest, EachPassSendsTheOldestFrame)
{
    SocketPairCanBus bus;
    ASSERT_TRUE(bus.IsOpen());
    CommonCan can;
    can.zevra_AttachCAN(bus.ReleaseNodeFd());
    for (const can_frame& frame : {m_A, m_B, m_C})
        can.zevra_CANPutMessage(Elem(frame));
    EXPECT_EQ(can.GetQueueSize(), 3u);

    for (const can_frame& expected : {m_A, m_B, m_C})
    {
        EXPECT_EQ(can.Run(), 0);
        can_frame got;
        ASSERT_EQ(bus.ReadFrame(got), 16);
        EXPECT_TRUE(SameFrame(got, expected)) << std::hex << got.can_id;
        EXPECT_EQ(bus.ReadFrame(got, std::chrono::milliseconds(0)), 0) << "more than one frame in one pass";
    }
    EXPECT_EQ(can.GetQueueSize(), 0u);
    EXPECT_EQ(can.Run(), 0);  // nothing left: nothing written
    can_frame none;
    EXPECT_EQ(bus.ReadFrame(none, std::chrono::milliseconds(20)), 0);
    can.zevra_CANClose();
}

TEST_F(CommonCanTest, SenderWorkerWritesFramesInTheOrderTheyWerePut)
{
    SocketPairCanBus bus;
    ASSERT_TRUE(bus.IsOpen());
    m_can.zevra_AttachCAN(bus.ReleaseNodeFd());
    ASSERT_EQ(m_can.zevra_StartSender(), 0);

    std::vector<can_frame> vSent;
    for (int i = 0; i < 50; ++i)
        for (const can_frame& frame : {m_A, m_B, m_C})
        {
            can_frame numbered = frame;
            numbered.data[7] = static_cast<unsigned char>(i);
            numbered.can_dlc = 8;
            vSent.push_back(numbered);
            m_can.zevra_CANPutMessage(Elem(numbered));
        }
    for (size_t i = 0; i < vSent.size(); ++i)
    {
        can_frame got;
        ASSERT_EQ(bus.ReadFrame(got), 16) << "frame " << i;
        ASSERT_TRUE(SameFrame(got, vSent[i])) << "frame " << i;
    }
    CMSingleton<CMThreadPool>::DestroySingletonInstance();  // the worker ends here
    m_can.zevra_CANClose();
    EXPECT_TRUE(bus.PeerSawClose());
    EXPECT_EQ(m_can.GetCanFd(), -1);
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// On an open bus with nothing to send the sender waits on its queue: it
// takes at most 2 % of a core, a frame put then still leaves at once, and a
// closing pool stops it within its bounded wait.
TEST_F(CommonCanTest, IdleSenderWaitsOnTheQueue)
{
    SocketPairCanBus bus;
    ASSERT_TRUE(bus.IsOpen());
    m_can.zevra_AttachCAN(bus.ReleaseNodeFd());
    ASSERT_EQ(m_can.zevra_StartSender(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const double dCpu0 = ProcessCpuSeconds();
    const auto tStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double dShare = (ProcessCpuSeconds() - dCpu0) /
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    EXPECT_LE(dShare, 0.02) << "share of a core while idle";

    const auto tPut = std::chrono::steady_clock::now();
    m_can.zevra_CANPutMessage(Elem(m_A));
    can_frame got;
    ASSERT_EQ(bus.ReadFrame(got), 16);
    EXPECT_TRUE(SameFrame(got, m_A));
    EXPECT_LT(std::chrono::steady_clock::now() - tPut, std::chrono::milliseconds(200));

    const auto tClose = std::chrono::steady_clock::now();
    CMSingleton<CMThreadPool>::DestroySingletonInstance();
    EXPECT_LT(std::chrono::steady_clock::now() - tClose, std::chrono::milliseconds(500));
    m_can.zevra_CANClose();
}

TEST_F(CommonCanTest, ReceiveReadsOneFrameFromTheBus)
{
    SocketPairCanBus bus;
    CommonCan can;
    canBusElem elem = Elem(MakeCanFrame(0, {}));
    elem.fd = can.GetCanFd();
    EXPECT_EQ(can.zevra_CANReceive(&elem), -1);  // no bus socket yet

    can.zevra_AttachCAN(bus.ReleaseNodeFd());
    ASSERT_EQ(bus.WriteFrame(m_A), 16);
    elem.fd = can.GetCanFd();
    ASSERT_EQ(can.zevra_CANReceive(&elem), 16);
    EXPECT_TRUE(SameFrame(elem.frame, m_A));

    bus.ClosePeer();
    EXPECT_EQ(can.zevra_CANReceive(&elem), 0);  // the bus went away
    can.zevra_CANClose();
    EXPECT_EQ(can.zevra_CANReceive(&elem), -1);
}

// A receiver on an attached socket must not block for ever when nothing
// arrives, or its worker never sees a stop request.
TEST_F(CommonCanTest, ReceiveOnAnAttachedBusTimesOut)
{
    SocketPairCanBus bus;
    CommonCan can;
    can.zevra_AttachCAN(bus.ReleaseNodeFd());
    canBusElem elem = Elem(MakeCanFrame(0, {}));
    elem.fd = can.GetCanFd();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(can.zevra_CANReceive(&elem), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    can.zevra_CANClose();
}

// A receiver worker polls the bus descriptor and reads as soon as it is
// there: the descriptor is published only once its time-out is set. A read
// that started in between waited for a frame for good (nothing comes on the
// bus of a drive without CAN input), and the shut-down waited for that
// worker: the program never closed.
TEST_F(CommonCanTest, AnAttachedBusIsSeenOnlyWithItsReceiveTimeOut)
{
    for (int round = 0; round < 200; ++round)
    {
        SocketPairCanBus bus;
        CommonCan can;
        std::atomic<long> seenTimeOutUS{-1};
        std::atomic<bool> bPolling{false};
        std::thread receiver([&] {
            int fd = -1;
            bPolling = true;
            while ((fd = can.GetCanFd()) < 0)
            {
            }
            timeval tv{};
            socklen_t len = sizeof(tv);
            getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, &len);
            seenTimeOutUS = tv.tv_sec * 1000000L + tv.tv_usec;
        });
        while (!bPolling.load())
            std::this_thread::yield();
        can.zevra_AttachCAN(bus.ReleaseNodeFd());
        receiver.join();
        ASSERT_GT(seenTimeOutUS.load(), 0) << "round " << round << ": a read then would wait for good";
        can.zevra_CANClose();
    }
}

// While CAN is off or its socket failed, frames are dropped and counted, and
// the queue stays empty.
TEST_F(CommonCanTest, FramesAreDroppedWhileNoBusIsOpen)
{
    testsupport::LogCapture log;
    CommonCan unused;
    CommonCan failed;
    failed.zevra_AttachCAN(-1);
    for (CommonCan* pCan : {&unused, &failed})
    {
        for (int i = 0; i < 1000; ++i)
            pCan->zevra_CANPutMessage(Elem(m_A));
        EXPECT_EQ(pCan->GetQueueSize(), 0u);
        EXPECT_EQ(pCan->GetDroppedCount(), 1000u);
    }
    EXPECT_EQ(log.Count("CommonCan: CAN bus not open, frames are dropped"), 2u);
}

TEST_F(CommonCanTest, SettingsWithoutCanStartNothing)
{
    testsupport::TempDir dir;
    const std::string cases[] = {
        dir.WriteFile("off.ini", "[General]\nCanUsed=0\nCanName=vcan0\n"),
        dir.WriteFile("nokey.ini", "[General]\nCanName=vcan0\n"),
        dir / "missing.ini",
    };
    const int iBaseline = testsupport::BaselineThreads();
    for (const std::string& strFile : cases)
    {
        CommonCan can;
        EXPECT_EQ(can.zevra_InitCAN(strFile), -1) << strFile;
        EXPECT_FALSE(can.zevra_UseCan()) << strFile;
        EXPECT_EQ(can.GetCanFd(), -1) << strFile;
    }
    EXPECT_EQ(testsupport::CountProcessThreads(), iBaseline);
    EXPECT_EQ(GetSingleton4ThreadPool()->GetBusyCount(), 0u);
}

// On the test machines there is no SocketCAN: the failure is printed and
// logged, CAN still counts as used and the sender worker runs.
TEST_F(CommonCanTest, UsedCanWithoutSocketCanCarriesOn)
{
    testsupport::TempDir dir;
    const std::string strFile = dir.WriteFile("config/hmiconfig.ini", "CanUsed=1\n[Channel]\nCanName=vcan0\n");
    testsupport::LogCapture log;
    testsupport::OutputCapture out;
    const int iFd = m_can.zevra_InitCAN(strFile);
    const std::string strOut = out.Stop();
    EXPECT_TRUE(m_can.zevra_UseCan());
    EXPECT_EQ(GetSingleton4ThreadPool()->GetBusyCount(), 1u);
    if (iFd >= 0)
        GTEST_SKIP() << "this machine has a CAN interface vcan0";
    EXPECT_EQ(iFd, -1);
    EXPECT_EQ(m_can.GetCanFd(), -1);
    EXPECT_TRUE(strOut == "socket err!\n" || strOut == "ioctl err!\n") << strOut;
    EXPECT_EQ(log.Count("zevra_CanInit failed!"), 1u);
    m_can.zevra_CANPutMessage(Elem(m_A));
    EXPECT_EQ(m_can.GetDroppedCount(), 1u);
}

// The name is copied into a 16-byte interface request, terminator included.
TEST(CanBusTest, InterfaceNameMustFitTheRequest)
{
    struct Case
    {
        std::string strName;
        bool bRefused;
    };
    const Case cases[] = {{"abcdefghijklmnop", true}, {"abcdefghijklmnopqrstuvwxyz", true}, {"abcdefghijklmno", false}};
    for (const Case& c : cases)
    {
        testsupport::LogCapture log;
        testsupport::OutputCapture out;
        const int iFd = zevra_CanInit(c.strName.c_str());
        const std::string strOut = out.Stop();
        EXPECT_LT(iFd, 0) << c.strName;
        if (c.bRefused)
        {
            EXPECT_EQ(strOut, "") << c.strName;  // refused before any socket call
            EXPECT_EQ(log.Messages().size(), 1u) << c.strName;
        }
        else
        {
            EXPECT_NE(strOut, "") << c.strName;  // went on to the socket (and failed)
        }
    }
    EXPECT_LT(zevra_CanInit(nullptr), 0);
}

// A default element has no socket: it reads and writes nothing, not even
// standard input.
TEST(CanBusTest, DefaultElementHasNoSocket)
{
    canBusElem elem;
    EXPECT_EQ(elem.fd, -1);
    const can_frame zero = {};
    EXPECT_TRUE(SameFrame(elem.frame, zero));
    EXPECT_EQ(zevra_CanBusRecvMessage(&elem), -1);
    EXPECT_TRUE(SameFrame(elem.frame, zero));
    EXPECT_EQ(zevra_CanBusSendMessage(&elem), 0);
}

TEST(CanBusTest, NegativeDescriptorIsNeitherReadNorWritten)
{
    canBusElem elem;
    elem.frame = MakeCanFrame(0x123, {1, 2, 3});
    for (int iFd : {-1, -5})
    {
        elem.fd = iFd;
        EXPECT_EQ(zevra_CanBusRecvMessage(&elem), iFd);
        EXPECT_EQ(elem.frame.can_id, 0x123u);
        EXPECT_EQ(zevra_CanBusSendMessage(&elem), 0);
    }
    EXPECT_EQ(zevra_CanBusRecvMessage(nullptr), -1);
    EXPECT_EQ(zevra_CanBusSendMessage(nullptr), 0);
}

// Descriptor 0 is a descriptor like any other (a daemon without standard
// input gets its first socket there).
TEST(CanBusTest, DescriptorZeroIsUsed)
{
    SocketPairCanBus bus;
    ASSERT_TRUE(bus.IsOpen());
    const int iSavedStdin = dup(0);
    ASSERT_GE(iSavedStdin, 0);
    ASSERT_EQ(dup2(bus.NodeFd(), 0), 0);

    canBusElem elem;
    elem.fd = 0;
    elem.frame = MakeCanFrame(0x3A1, {9, 8, 7});
    const int iSent = zevra_CanBusSendMessage(&elem);
    ASSERT_EQ(bus.WriteFrame(MakeCanFrame(0x3A2, {6})), 16);
    canBusElem in;
    in.fd = 0;
    const int iRead = zevra_CanBusRecvMessage(&in);

    dup2(iSavedStdin, 0);
    close(iSavedStdin);

    EXPECT_EQ(iSent, 16);
    can_frame got;
    ASSERT_EQ(bus.ReadFrame(got), 16);
    EXPECT_TRUE(SameFrame(got, elem.frame));
    EXPECT_EQ(iRead, 16);
    EXPECT_TRUE(SameFrame(in.frame, MakeCanFrame(0x3A2, {6})));
}

TEST(CanBusTest, ShortWriteIsLogged)
{
    SocketPairCanBus bus;
    ASSERT_TRUE(bus.IsOpen());
    bus.ClosePeer();  // every write now fails
    testsupport::LogCapture log;
    canBusElem elem;
    elem.fd = bus.NodeFd();
    EXPECT_LT(zevra_CanBusSendMessage(&elem), 16);
    EXPECT_EQ(log.Count("Send Error frame"), 1u);
}

}  // namespace
