/*
 * Calls the handlers of an MSCallback directly, with no broker or client, and compares the
 * captured standard output with the exact text expected.
 */
#include "MapSync/MSCallback.h"

#include <gtest/gtest.h>

#include <mqtt/message.h>

#include "tests/support/OutputCapture.h"

namespace {

using testsupport::OutputCapture;

TEST(MSCallbackTest, ConnectionEventsArePrinted)
{
    MSCallback callback;
    OutputCapture out;
    callback.connected("");
    callback.connected("connect onSuccess called");
    callback.connection_lost("");
    callback.connection_lost("broker gone");
    // A null token is accepted and printed as -1.
    callback.delivery_complete(nullptr);
    EXPECT_EQ(
        "\nConnection success\n\nConnection success\n\tcause: connect onSuccess called\n"
        "\nConnection lost\n\nConnection lost\n\tcause: broker gone\n"
        "\n\t[Delivery complete for token: -1]\n",
        out.Stop());
}

TEST(MSCallbackTest, MessagesArePrintedUntilClosed)
{
    MSCallback callback;
    OutputCapture out;
    callback.message_arrived(mqtt::make_message("/mau/zevra/hd/partial/2", "x"));
    // Neither the null message nor the one after Close() adds a line, so one of three calls
    // prints.
    callback.message_arrived(nullptr);
    callback.Close();
    callback.message_arrived(mqtt::make_message("/mau/zevra/hd/partial/2", "x"));
    EXPECT_EQ("\nMessage arrived\n", out.Stop());
}

}  // namespace
