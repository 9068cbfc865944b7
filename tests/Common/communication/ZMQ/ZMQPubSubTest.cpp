// The ZeroMQ publisher and subscriber on loopback sockets of free ports.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "Common/communication/ZMQ/Publisher.h"
#include "Common/communication/ZMQ/Subscriber.h"
#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"
#include "tests/Common/communication/ZMQ/ZMQTestPeer.h"

namespace {

using adasis_v3::v3_MessageOnBus;
using google::protobuf::util::MessageDifferencer;

// Marks hand-shake messages. No test may use this counter for a message of its own, because
// RecvSkippingProbes would discard it.
constexpr unsigned kProbeCounter = 424242;

v3_MessageOnBus Envelope(unsigned counter, const std::string& inner)
{
    v3_MessageOnBus envelope;
    envelope.set_m_icycliccounter(counter);
    envelope.set_m_emessagetype(adasis_v3::MessageType_ProfileControl);
    // The inner length is sent as a field of its own beside the buffer, so both are set from the
    // same string here.
    envelope.set_m_imessagebuffersize(static_cast<unsigned>(inner.size()));
    envelope.set_m_messagebuffer(inner);
    return envelope;
}

// With a counter from 1 to 127 the envelope serializes to 18 bytes, a size several tests rely on:
// two each for counter, type and buffer size, then two of tag and length before a 10-byte inner
// message. Changing the path id or offset can change that size.
v3_MessageOnBus ProfileControlEnvelope(unsigned counter)
{
    adasis_v3::v3_ProfileControlMessage control;
    adasis_v3::v3_ProfileControl* value = control.add_m_vvalues();
    value->set_m_ipathid(8);
    value->set_m_ioffset(123456);
    control.set_m_ivaluearraynum(1);
    return Envelope(counter, control.SerializeAsString());
}

// Receives, passing over probes left from the hand-shake.
int RecvSkippingProbes(ZMQ::Subscriber& sub, v3_MessageOnBus* msg)
{
    for (;;)
    {
        // Any failure, a time-out included, is returned at once, so the loop cannot spin on an
        // empty queue; only a successfully received probe leads to another round.
        const int rc = sub.recv(msg);
        if (rc != 0 || msg->m_icycliccounter() != kProbeCounter)
            return rc;
    }
}

// A PUB peer and a subscriber that has already received from it, so that
// what the peer sends next is not lost to the subscription still travelling.
class ZMQPeerToSubscriber : public ::testing::Test
{
protected:
    // A PUB socket discards what it sends before a subscription has reached it, so probes are
    // repeated until one comes back. An ASSERT or FAIL here keeps the test body from running.
    void SetUp() override
    {
        const std::string endpoint = zmqtest::LoopbackEndpoint(zmqtest::FreeLoopbackPort());
        m_peer = std::make_unique<zmqtest::Peer>(ZMQ_PUB, endpoint, true);
        m_sub = std::make_unique<ZMQ::Subscriber>(endpoint);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string probe = ProfileControlEnvelope(kProbeCounter).SerializeAsString();
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            ASSERT_TRUE(m_peer->SendParts({probe}));
            v3_MessageOnBus got;
            // Further probes may still be queued when this returns, which is why the tests have to
            // expect them ahead of their own messages.
            if (m_sub->recv(&got) == 0 && got.m_icycliccounter() == kProbeCounter)
                return;
        }
        FAIL() << "the subscriber never received from the peer";
    }

    // Members are destroyed in reverse order, so the subscriber goes before the peer it is
    // connected to.
    std::unique_ptr<zmqtest::Peer> m_peer;
    std::unique_ptr<ZMQ::Subscriber> m_sub;
};

TEST(ZMQPubSub, PublishedEnvelopeArrivesWhole)
{
    const std::string endpoint = zmqtest::LoopbackEndpoint(zmqtest::FreeLoopbackPort());
    ZMQ::Publisher pub(endpoint);
    ZMQ::Subscriber sub(endpoint);
    v3_MessageOnBus sent = ProfileControlEnvelope(5);

    v3_MessageOnBus got;
    bool received = false;
    // Early sends can be lost while the connection is being set up. Every attempt sends the same
    // envelope, so it does not matter which one arrives.
    for (int attempt = 0; attempt < 20 && !received; ++attempt)
    {
        ASSERT_EQ(pub.send(&sent), static_cast<int>(sent.ByteSizeLong()));
        received = sub.recv(&got) == 0;
    }
    ASSERT_TRUE(received);
    EXPECT_TRUE(MessageDifferencer::Equals(got, sent));
}

TEST(ZMQPubSub, SendWithoutSubscribersCountsAsSent)
{
    ZMQ::Publisher pub(zmqtest::LoopbackEndpoint(zmqtest::FreeLoopbackPort()));
    v3_MessageOnBus sent = ProfileControlEnvelope(1);
    // With nobody connected, ZeroMQ drops the message on a PUB socket without an error, and send
    // still returns the full 18 bytes.
    EXPECT_EQ(pub.send(&sent), 18);
}

TEST(ZMQPubSub, NullMessagesFail)
{
    const std::string endpoint = zmqtest::LoopbackEndpoint(zmqtest::FreeLoopbackPort());
    ZMQ::Publisher pub(endpoint);
    ZMQ::Subscriber sub(endpoint);
    EXPECT_EQ(pub.send(nullptr), -1);
    EXPECT_EQ(sub.recv(nullptr), -1);
}

TEST(ZMQPubSub, RecvWithoutSenderTimesOutAfterAboutOneSecond)
{
    ZMQ::Subscriber sub(zmqtest::LoopbackEndpoint(zmqtest::FreeLoopbackPort()));
    v3_MessageOnBus got;
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sub.recv(&got), -1);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a time-out is no fault";
    // The lower bound leaves some slack below one second for timer precision; the upper one is
    // wide so that a busy machine does not fail the test.
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST(ZMQPubSub, PublisherConstructorThrowsWhenTheEndpointIsTaken)
{
    const std::string endpoint = zmqtest::LoopbackEndpoint(zmqtest::FreeLoopbackPort());
    ZMQ::Publisher first(endpoint);
    testing::internal::CaptureStderr();
    EXPECT_THROW(ZMQ::Publisher second(endpoint), std::exception);
    // The error output has to name the endpoint, so that a reader of the log can tell which
    // address was taken.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(endpoint), std::string::npos);

    // The first publisher still works.
    v3_MessageOnBus sent = ProfileControlEnvelope(1);
    EXPECT_EQ(first.send(&sent), 18);
}

TEST(ZMQPubSub, SubscriberConstructorPrintsTheConnectErrorAndThrows)
{
    char expected[256];
    std::snprintf(expected, sizeof(expected), "zmq Subscriber connect ERROR: %d, %s\n", EINVAL, zmq_strerror(EINVAL));
    testing::internal::CaptureStdout();
    EXPECT_THROW(ZMQ::Subscriber sub("not-an-endpoint"), std::exception);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST_F(ZMQPeerToSubscriber, PartsOfOneMessageAreJoinedInOrder)
{
    const v3_MessageOnBus sent = ProfileControlEnvelope(7);
    const std::string bytes = sent.SerializeAsString();
    ASSERT_EQ(bytes.size(), 18u);
    // Parts of 3, 10 and 5 bytes. The leading fields take two bytes each, so the first cut falls
    // inside a field, and the envelope only parses once the parts are joined in order.
    ASSERT_TRUE(m_peer->SendParts({bytes.substr(0, 3), bytes.substr(3, 10), bytes.substr(13)}));

    v3_MessageOnBus got;
    ASSERT_EQ(RecvSkippingProbes(*m_sub, &got), 0);
    EXPECT_EQ(got.SerializeAsString(), bytes);
}

// A part of at most the bound arrives whole; a longer one drops the peer
// (ZeroMQ's bound, reported by the socket monitor with one line), and once
// ZeroMQ has connected again the next message arrives.
TEST_F(ZMQPeerToSubscriber, PartsAboveTheBoundDropThePeerWithALogLine)
{
    // The 16 bytes held back make room for the envelope's other fields. With a bound of 524288 the
    // buffer is 524272 bytes and the fields around it take 12, which gives 524284, just within the
    // bound.
    std::string inner(ZMQ::Subscriber::kReceiveBufferSize - 16, '\0');
    // Multiplying by 7 runs through all 256 byte values, zero included, so a payload cut at a zero
    // byte would be noticed.
    for (size_t i = 0; i < inner.size(); ++i)
        inner[i] = static_cast<char>(i * 7);
    const std::string bytes = Envelope(9, inner).SerializeAsString();
    ASSERT_LE(bytes.size(), ZMQ::Subscriber::kReceiveBufferSize);
    ASSERT_TRUE(m_peer->SendParts({bytes}));
    v3_MessageOnBus got;
    ASSERT_EQ(RecvSkippingProbes(*m_sub, &got), 0);
    EXPECT_EQ(got.m_messagebuffer(), inner);

    // 600 * 1024 is 614400 bytes, clearly above the bound of 524288.
    const std::string tooLong = Envelope(10, std::string(600 * 1024, 'x')).SerializeAsString();
    ASSERT_TRUE(m_peer->SendParts({tooLong}));
    testing::internal::CaptureStderr();
    bool bAgain = false;
    // Messages sent while the connection is down are lost, so counter 12 is sent again after each
    // receive until one gets through. Counter 10 belongs to the oversized message and must never
    // appear.
    for (int attempt = 0; attempt < 20 && !bAgain; ++attempt)
    {
        got.Clear();
        if (m_sub->recv(&got) == 0)
        {
            EXPECT_NE(got.m_icycliccounter(), 10u) << "a part above the bound arrived";
            bAgain = got.m_icycliccounter() == 12u;
        }
        ASSERT_TRUE(m_peer->SendParts({ProfileControlEnvelope(12).SerializeAsString()}));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(bAgain) << "nothing arrived after the connection was dropped";
    EXPECT_NE(log.find("was dropped (a message part above 524288 bytes"), std::string::npos) << log;
}

// A payload that does not parse is skipped with a log line; the next good
// message is received as usual.
TEST_F(ZMQPeerToSubscriber, BadPayloadsAreSkippedWithALogLine)
{
    const std::string good = ProfileControlEnvelope(11).SerializeAsString();
    // Each entry breaks the protobuf encoding in a different way. The truncated one keeps 15 of 18
    // bytes, so the inner buffer ends early; the second announces 64 bytes (0x40) where one
    // follows.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"truncated envelope", good.substr(0, good.size() - 3)},
        {"length beyond the payload", std::string("\x08\x01\x22\x40\x08", 5)},
        {"garbage", std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 12)},
        {"stray end-group tag", std::string("\x08\x01\x0c", 3)},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(m_peer->SendParts({c.second}));
        // Filled beforehand so that the size check below proves recv emptied the message, rather
        // than finding it empty from the start.
        v3_MessageOnBus got = ProfileControlEnvelope(99);
        EXPECT_EQ(RecvSkippingProbes(*m_sub, &got), -1);
        EXPECT_EQ(got.ByteSizeLong(), 0u) << "nothing of a bad payload is kept";
    }
    // A run of them is one line a second, with the count of those held back.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The fifth bad payload, sent after the one-second window. The first of the four above was
    // logged and three were held back, so this one brings the second line and the count of 3.
    ASSERT_TRUE(m_peer->SendParts({cases[0].second}));
    v3_MessageOnBus bad = ProfileControlEnvelope(99);
    EXPECT_EQ(RecvSkippingProbes(*m_sub, &bad), -1);
    const std::string log = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    // Counts the log lines by their fixed text, moving one character past each match so that the
    // same one is not found again.
    for (size_t pos = log.find("not a valid ADASIS v3 envelope"); pos != std::string::npos;
         pos = log.find("not a valid ADASIS v3 envelope", pos + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << log;
    EXPECT_NE(log.find("(3 more since the last line)"), std::string::npos) << log;

    // The subscriber must still be usable after five bad payloads, without being created again.
    ASSERT_TRUE(m_peer->SendParts({good}));
    v3_MessageOnBus got;
    ASSERT_EQ(RecvSkippingProbes(*m_sub, &got), 0);
    EXPECT_EQ(got.m_icycliccounter(), 11u);
}

}  // namespace
