#pragma once

#include "NDSReader/NDSKeys.h"

// The up link of a link: the link of the next coarser level that it belongs
// to, with the direction flags of both.
class NDSUpLinkRef
{
public:
    NDSUpLinkRef() : m_ucPositiveLinkDirection(0), m_ucPositiveUpLinkDirection(0) {}
    explicit NDSUpLinkRef(const LinkKey& key)
        : m_stKey(key), m_ucPositiveLinkDirection(0), m_ucPositiveUpLinkDirection(0)
    {
    }

    const LinkKey& GetKey() const { return m_stKey; }
    // Packed tile id of the tile holding the up link.
    int GetUpLinkPacked() const { return m_iUpLinkTile; }
    unsigned short GetUpLinkId() const { return m_usUpLinkId; }
    unsigned char GetPositiveLinkDirection() const { return m_ucPositiveLinkDirection; }
    unsigned char GetPositiveUpLinkDirection() const { return m_ucPositiveUpLinkDirection; }
    // (up-link tile, up-link id, positive up-link direction).
    DownLink GetUpLink() const { return DownLink(m_iUpLinkTile, m_usUpLinkId, m_ucPositiveUpLinkDirection); }

    void SetKey(const LinkKey& key) { m_stKey = key; }
    void SetUpLink(int tile, unsigned short linkId)
    {
        m_iUpLinkTile = tile;
        m_usUpLinkId = linkId;
    }
    void SetPositiveLinkDirection(bool positive) { m_ucPositiveLinkDirection = positive ? 1 : 0; }
    void SetPositiveUpLinkDirection(bool positive) { m_ucPositiveUpLinkDirection = positive ? 1 : 0; }

private:
    LinkKey m_stKey;
    int m_iUpLinkTile = 0;
    unsigned short m_usUpLinkId = 0;
    unsigned char m_ucPositiveLinkDirection : 1;
    unsigned char m_ucPositiveUpLinkDirection : 1;
};
