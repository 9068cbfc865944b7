#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <mqtt/async_client.h>

#include "MapSync/MSCallback.h"
#include "MapSync/MSServices.h"
#include "MapSync/MSSettings.h"

// The map-synchronisation client, one per process: it owns the MQTT
// connection to the map-update broker, the handler of its events and the
// background services.
class MSMapSync
{
public:
    MSMapSync();
    // Stops the discovery service, disconnects, waits for a message being
    // applied, then deletes the client, the handler and the services.
    ~MSMapSync();

    // Reads the settings (config/mapsync.ini beside the executable), creates
    // the update and state directories, continues interrupted updates and
    // puts their leftovers beside the map right (MSReception::
    // RecoverAtStartUp), connects with client id "zevra_mn_vid_000001",
    // MQTT 3.1.1, keep-alive 20 s, a clean session, no automatic
    // reconnection and the settings' connect time-out, starts the discovery
    // service and subscribes "/mau/zevra/hd/partial/#" at quality of service
    // 1, printing its progress. A failed connect or subscription prints
    // "MQTT client connect failure." and is not retried. Returns 0 (after
    // the connect time-out at most when the broker does not answer).
    int Initialize();

    // The MQTT client; null before Initialize.
    mqtt::async_client* GetMqttClient() const { return m_pClient.get(); }

    // Asks a disconnected client to reconnect, up to 30 attempts a second
    // apart. True when a request was issued; false when the client is
    // connected (or missing) or every attempt failed.
    bool try_reconnect();

    // The settings Initialize read.
    const MSSettings& Settings() const { return m_stSettings; }
    bool IsDiscoveryRunning() const { return m_pDiscovery && m_pDiscovery->IsRunning(); }

private:
    MSMapSync(const MSMapSync&) = delete;
    MSMapSync& operator=(const MSMapSync&) = delete;

    std::unique_ptr<mqtt::async_client> m_pClient;
    std::unique_ptr<MSCallback> m_pCallback;
    std::string m_strServerURI;
    std::string m_strClientId;
    mqtt::connect_options m_connOpts;
    std::string m_strTopic;
    int32_t m_iQos = 0;
    std::unique_ptr<MSDiscoveryService> m_pDiscovery;
    std::unique_ptr<MSProvisionService> m_pProvision;
    std::unique_ptr<MSSubscriptionService> m_pSubscription;
    MSSettings m_stSettings;
};

// The process's MSMapSync, created on the first call.
MSMapSync* GetSingleton4MapSync();
