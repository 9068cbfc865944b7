// The process-wide publisher (port 7755) and subscriber (port 7766). These
// tests use the fixed ports and hold a ctest resource lock on them; those
// that bind 7755 skip while another process (a running program) holds it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Common/communication/ZMQ/Publisher.h"
#include "Common/communication/ZMQ/Subscriber.h"
#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"
#include "tests/Common/communication/ZMQ/ZMQTestPeer.h"
#include "tests/support/TestSupport.h"

namespace {

using adasis_v3::v3_MessageOnBus;

v3_MessageOnBus PathControlEnvelope(unsigned counter)
{
    v3_MessageOnBus envelope;
    envelope.set_m_icycliccounter(counter);
    envelope.set_m_emessagetype(adasis_v3::MessageType_PathControl);
    return envelope;
}

// Listens on a loopback port, as another program holding it would; -1 on failure.
int HoldLoopbackPort(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // As ZeroMQ does: connections of an earlier test that wait out their
    // TIME_WAIT on the port do not keep it taken.
    const int reuse = 1;
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 1) != 0)
    {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Sends the envelope through pub until a receiver connected to port 7755
// gets it (at most 20 tries: the receiver's connection takes a moment).
bool ReceivedFromPort7755(ZMQ::Publisher* pub, v3_MessageOnBus& sent, std::string& bytes)
{
    zmqtest::Peer receiver(ZMQ_SUB, "tcp://127.0.0.1:7755", false);
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        if (pub->send(&sent) <= 0)
            return false;
        if (receiver.Receive(bytes))
            return true;
    }
    return false;
}

// With port 7755 held elsewhere there is no publisher, and once failed the
// creation is not tried again, even after the port is free. Runs in a
// process of its own, before this process creates any publisher.
TEST(PublisherInstanceDeathTest, NullWhilePortIsTakenAndNotRetriedAfterwards)
{
    TAVRIN_SKIP_WHILE_PORT_TAKEN(7755);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int holder = HoldLoopbackPort(7755);
            if (holder < 0)
                std::_Exit(3);
            ZMQ::Publisher* first = ZMQ::Publisher::getInstance();
            ZMQ::Publisher* second = ZMQ::Publisher::getInstance();
            ::close(holder);
            ZMQ::Publisher* afterwards = ZMQ::Publisher::getInstance();
            std::_Exit(first == nullptr && second == nullptr && afterwards == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PublisherInstance, IsOneObjectBoundToPort7755)
{
    TAVRIN_SKIP_WHILE_PORT_TAKEN(7755);
    ZMQ::Publisher* pub = ZMQ::Publisher::getInstance();
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(ZMQ::Publisher::getInstance(), pub);

    v3_MessageOnBus sent = PathControlEnvelope(17);
    std::string bytes;
    ASSERT_TRUE(ReceivedFromPort7755(pub, sent, bytes));
    EXPECT_EQ(bytes, sent.SerializeAsString());
}

TEST(SubscriberInstance, IsOneObjectConnectedToPort7766)
{
    zmqtest::Peer sender(ZMQ_PUB, "tcp://127.0.0.1:7766", true);
    ZMQ::Subscriber* sub = ZMQ::Subscriber::getInstance();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(ZMQ::Subscriber::getInstance(), sub);

    const std::string bytes = PathControlEnvelope(23).SerializeAsString();
    v3_MessageOnBus got;
    bool received = false;
    for (int attempt = 0; attempt < 20 && !received; ++attempt)
    {
        ASSERT_TRUE(sender.SendParts({bytes}));
        received = sub->recv(&got) == 0;
    }
    ASSERT_TRUE(received);
    EXPECT_EQ(got.m_icycliccounter(), 23u);
    EXPECT_EQ(got.m_emessagetype(), adasis_v3::MessageType_PathControl);
}

// Releasing the two instances ends their ZeroMQ threads and closes port
// 7755; the next call creates and binds a publisher again.
TEST(ZMQInstanceRelease, EndsTheirThreadsAndTheNextCallStartsAfresh)
{
    TAVRIN_SKIP_WHILE_PORT_TAKEN(7755);
    const int nBefore = testsupport::CountProcessThreads();
    ASSERT_NE(ZMQ::Publisher::getInstance(), nullptr);
    ASSERT_NE(ZMQ::Subscriber::getInstance(), nullptr);
    EXPECT_GT(testsupport::CountProcessThreads(), nBefore);
    ZMQ::Subscriber::releaseInstance();
    ZMQ::Publisher::releaseInstance();
    EXPECT_EQ(testsupport::CountProcessThreads(), nBefore);

    // Binding again works only when the old socket is closed.
    ZMQ::Publisher* pub = ZMQ::Publisher::getInstance();
    ASSERT_NE(pub, nullptr);
    v3_MessageOnBus sent = PathControlEnvelope(5);
    std::string bytes;
    EXPECT_TRUE(ReceivedFromPort7755(pub, sent, bytes));
    ZMQ::Publisher::releaseInstance();
    ZMQ::Subscriber::releaseInstance();  // none: nothing happens
}

}  // namespace
