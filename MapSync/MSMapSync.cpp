#include "MapSync/MSMapSync.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "Common/CMPath.h"
#include "Common/CMSingleton.h"
#include "Common/log/CMLog.h"
#include "MapSync/MSInterface.h"
#include "MapSync/MSReception.h"

namespace {

// How long the shut-down waits for the broker to confirm a disconnect.
const int kDisconnectTimeoutMS = 2000;

log4cplus::Logger Logger()
{
    return GetSubLogger("MapSync");
}

}  // namespace

MSMapSync* GetSingleton4MapSync()
{
    return CMSingleton<MSMapSync>::GetSingletonInstance();
}

MSMapSync::MSMapSync()
    : m_pCallback(std::make_unique<MSCallback>()),
      m_pDiscovery(std::make_unique<MSDiscoveryService>()),
      m_pProvision(std::make_unique<MSProvisionService>()),
      m_pSubscription(std::make_unique<MSSubscriptionService>())
{
}

MSMapSync::~MSMapSync()
{
    m_pDiscovery->Stop();
    if (m_pClient != nullptr)
    {
        try
        {
            if (m_pClient->is_connected())
                m_pClient->disconnect()->wait_for(kDisconnectTimeoutMS);
        }
        catch (const std::exception& e)
        {
            LOG4CPLUS_WARN_FMT(Logger(), "map sync: disconnect failed: %s", e.what());
        }
    }
    // A message may still be written and applied on the client's thread:
    // the client goes only after it.
    m_pCallback->Close();
    m_pClient.reset();
    m_pCallback.reset();
    m_pDiscovery.reset();
    m_pProvision.reset();
    m_pSubscription.reset();
}

int MSMapSync::Initialize()
{
    if (m_pClient != nullptr)
    {
        LOG4CPLUS_WARN(Logger(), "map sync: already initialised");
        return 0;
    }
    std::string strExeDir;
    GetExePath(strExeDir);
    if (strExeDir.empty())
    {
        char szCwd[4096] = {};
        strExeDir = getcwd(szCwd, sizeof(szCwd)) != nullptr ? szCwd : "/";
    }
    MS_LoadSettings(strExeDir + "/config/mapsync.ini", strExeDir, m_stSettings);
    auto pReception = std::make_unique<MSReception>(m_stSettings);
    pReception->PrepareDirectories();
    // Before the map is opened and before any message: an update
    // interrupted when the process ended continues, and what it left beside
    // the map without a state to continue it is put right.
    pReception->RecoverAtStartUp();
    m_pCallback->SetReception(std::move(pReception));

    m_strServerURI = m_stSettings.ServerUri();
    m_strClientId = m_stSettings.strClientId;
    LOG4CPLUS_INFO_FMT(Logger(), "map sync: broker %s, client %s%s", m_strServerURI.c_str(), m_strClientId.c_str(),
                       m_stSettings.strUserName.empty() ? "" : ", with credentials");
    try
    {
        m_pClient = std::make_unique<mqtt::async_client>(m_strServerURI, m_strClientId,
                                                         static_cast<mqtt::iclient_persistence*>(nullptr));
    }
    catch (const std::exception& e)
    {
        LOG4CPLUS_ERROR_FMT(Logger(), "map sync: no MQTT client for %s: %s", m_strServerURI.c_str(), e.what());
        printf("MQTT client connect failure.\n\n");
        fflush(stdout);
        return 0;
    }
    m_pClient->set_callback(*m_pCallback);
    m_connOpts.set_keep_alive_interval(m_stSettings.iKeepAliveSeconds);
    m_connOpts.set_clean_session(true);
    // The connect gives up after the time-out. The protocol version is named:
    // with the library's default the client falls back to MQTT 3.1 after a
    // failed connect (doubling the wait) and, after a lost connection,
    // connects again by itself, with a clean session and no subscription.
    m_connOpts.set_connect_timeout(m_stSettings.iConnectTimeoutSeconds);
    m_connOpts.set_mqtt_version(MQTTVERSION_3_1_1);
    m_connOpts.set_automatic_reconnect(false);
    if (!m_stSettings.strUserName.empty())
    {
        m_connOpts.set_user_name(m_stSettings.strUserName);
        m_connOpts.set_password(m_stSettings.strPassword);
    }

    printf("Connecting to the MQTT server...\n");
    fflush(stdout);
    try
    {
        mqtt::connect_options opts = m_connOpts;
        if (!m_pClient->connect(opts)->wait_for(std::chrono::seconds(m_stSettings.iConnectTimeoutSeconds)))
        {
            // The library looks at its connect time-out only every few
            // seconds: the attempt goes with its client, and a fresh one,
            // never connected, takes its place.
            m_pClient.reset();
            m_pClient = std::make_unique<mqtt::async_client>(m_strServerURI, m_strClientId,
                                                             static_cast<mqtt::iclient_persistence*>(nullptr));
            m_pClient->set_callback(*m_pCallback);
            throw std::runtime_error("no answer within " + std::to_string(m_stSettings.iConnectTimeoutSeconds) +
                                     " s");
        }
        printf("OK\n\n");
        fflush(stdout);
        m_pDiscovery->Initialize(this);
        m_pProvision->Initialize(this);
        m_pSubscription->Initialize(this);
        m_pDiscovery->Start();
        printf("Subscribe topices...\n");
        fflush(stdout);
        m_strTopic = m_stSettings.strTopicFilter;
        m_iQos = m_stSettings.iQos;
        if (!m_pClient->subscribe(m_strTopic, m_iQos, mqtt::subscribe_options())
                 ->wait_for(std::chrono::seconds(m_stSettings.iConnectTimeoutSeconds)))
            throw std::runtime_error("no answer to the subscription");
        printf("OK\n");
        fflush(stdout);
    }
    catch (const std::exception& e)
    {
        LOG4CPLUS_ERROR_FMT(Logger(), "map sync: %s: %s", m_strServerURI.c_str(), e.what());
        printf("MQTT client connect failure.\n\n");
        fflush(stdout);
    }
    catch (...)
    {
        printf("MQTT client connect failure.\n\n");
        fflush(stdout);
    }
    return 0;
}

bool MSMapSync::try_reconnect()
{
    if (m_pClient == nullptr)
        return false;
    for (int i = 0; i < 30 && !m_pClient->is_connected(); ++i)
    {
        try
        {
            m_pClient->reconnect();
            return true;
        }
        catch (const mqtt::exception&)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
    }
    return false;
}

int MS_Initialize()
{
    return GetSingleton4MapSync()->Initialize();
}

int MS_Destroy()
{
    CMSingleton<MSMapSync>::DestroySingletonInstance();
    return 0;
}
