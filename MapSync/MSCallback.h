#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <mqtt/callback.h>

class MSReception;

// The handler the MQTT client calls for its events, on the client library's
// thread: connection events are printed, messages go to the reception.
class MSCallback : public virtual mqtt::callback
{
public:
    MSCallback();
    ~MSCallback() override;

    // Prints "\nConnection success" (and "\tcause: <cause>" when given).
    void connected(const std::string& cause) override;
    // Prints "\nConnection lost" (and the cause when given); no reconnection.
    void connection_lost(const std::string& cause) override;
    // Hands the message to the reception; dropped after Close. Never throws.
    void message_arrived(mqtt::const_message_ptr msg) override;
    // Prints "\n\t[Delivery complete for token: <id>]" (-1 without token).
    void delivery_complete(mqtt::delivery_token_ptr tok) override;

    // The reception that messages go to (owned); null drops them.
    void SetReception(std::unique_ptr<MSReception> pReception);

    // Lets no further message in and waits until the one in progress (its
    // writing and applying) has ended.
    void Close();

private:
    std::mutex m_mtxMessage;  // held while a message is handled
    std::atomic<bool> m_bClosed{false};
    std::unique_ptr<MSReception> m_pReception;
};
