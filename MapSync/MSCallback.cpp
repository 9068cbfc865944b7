/*
 * Prints the MQTT client's connection and delivery events to the console and passes arriving
 * messages, as topic and payload, to the reception. One mutex is held through the whole handling
 * of a message, so SetReception and Close wait for the one in progress. Neither may be called from
 * inside that handling, because the mutex is not recursive.
 */
#include "MapSync/MSCallback.h"

#include <cstdio>

#include "Common/log/CMLog.h"
#include "MapSync/MSReception.h"

MSCallback::MSCallback() = default;

MSCallback::~MSCallback() = default;

void MSCallback::connected(const std::string& cause)
{
    printf("\nConnection success\n");
    if (!cause.empty())
        printf("\tcause: %s\n", cause.c_str());
    fflush(stdout);
}

void MSCallback::connection_lost(const std::string& cause)
{
    printf("\nConnection lost\n");
    if (!cause.empty())
        printf("\tcause: %s\n", cause.c_str());
    fflush(stdout);
    // Nothing reconnects: say so where the rest of the module's trouble is
    // told.
    LOG4CPLUS_ERROR_FMT(GetSubLogger("MapSync"),
                        "map sync: the connection to the MQTT broker was lost%s%s; no map update arrives until the "
                        "program starts again",
                        cause.empty() ? "" : ": ", cause.c_str());
}

void MSCallback::message_arrived(mqtt::const_message_ptr msg)
{
    try
    {
        std::lock_guard<std::mutex> guard(m_mtxMessage);
        if (m_bClosed.load() || msg == nullptr)
            return;
        if (m_pReception == nullptr)
        {
            printf("\nMessage arrived\n");
            fflush(stdout);
            return;
        }
        m_pReception->HandleMessage(msg->get_topic(), msg->get_payload_str());
    }
    catch (const std::exception& e)
    {
        LOG4CPLUS_ERROR_FMT(GetSubLogger("MapSync"), "map sync: message dropped: %s", e.what());
    }
    catch (...)
    {
        LOG4CPLUS_ERROR(GetSubLogger("MapSync"), "map sync: message dropped");
    }
}

void MSCallback::delivery_complete(mqtt::delivery_token_ptr tok)
{
    printf("\n\t[Delivery complete for token: %d]\n", tok ? tok->get_message_id() : -1);
    fflush(stdout);
}

void MSCallback::SetReception(std::unique_ptr<MSReception> pReception)
{
    std::lock_guard<std::mutex> guard(m_mtxMessage);
    // The earlier reception is destroyed here, under the mutex, so no message is still using it.
    m_pReception = std::move(pReception);
}

void MSCallback::Close()
{
    // Set before the mutex is taken: a message queued behind the one in progress then finds the
    // flag and returns, whichever of the two gets the mutex first.
    m_bClosed.store(true);
    std::lock_guard<std::mutex> guard(m_mtxMessage);
}
