// Retransmission requests of the ADASIS v3 receiver: a flood of them is one log line a second.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Common/log/CMLog.h"
#include "HorizonProvider/HPV3Envelope.h"
#include "HorizonProvider/HProvider_V3.h"
#include "tests/support/LogCapture.h"

namespace {

TEST(HPV3RequestLogTest, RepeatedRequestsAreOneLineASecond)
{
    HProvider_V3 provider([](const adasis_v3::v3_MessageOnBus&) {});
    adasis_v3::v3_ProfileMessage message;
    message.add_m_vprofiles()->set_m_bisretransmission(true);
    adasis_v3::v3_MessageOnBus request;
    HPV3MakeEnvelope(1, adasis_v3::MessageType_Profile, message, request);
    // A line of an earlier request may still hold the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    testsupport::LogCapture log(GetSubLogger("HP"));
    for (int i = 0; i < 50; ++i)
        provider.SetRetransmissionMsg(request);
    EXPECT_TRUE(provider.GetRetransmissionStatus());
    ASSERT_EQ(1u, log.Messages().size()) << log.Joined();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    provider.SetRetransmissionMsg(request);
    ASSERT_EQ(2u, log.Messages().size()) << log.Joined();
    EXPECT_NE(std::string::npos, log.Messages()[1].find("(49 more requests since the last line)")) << log.Joined();
}

}  // namespace
