// A small writer of JSON text for the drive check's capture and network
// files: objects and arrays built up in a string, numbers at full precision.
#pragma once

#include <cstdio>
#include <string>

namespace drivecheck {

class JsonText
{
public:
    JsonText& Open() { return Raw("{"); }
    JsonText& Close() { return End("}"); }
    JsonText& OpenArray() { return Raw("["); }
    JsonText& CloseArray() { return End("]"); }
    // Starts a member of the object being written: "name": (the value follows).
    JsonText& Key(const char* szName)
    {
        Comma();
        m_str += '"';
        m_str += szName;
        m_str += "\":";
        m_bFirst = true;
        m_bAfterKey = true;
        return *this;
    }
    JsonText& Num(double d)
    {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%.15g", d);
        return Raw(buf, false);
    }
    JsonText& Int(long long ll)
    {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%lld", ll);
        return Raw(buf, false);
    }
    JsonText& Bool(bool b) { return Raw(b ? "true" : "false", false); }
    // A string without control characters; quotes and backslashes escaped.
    JsonText& Str(const std::string& str)
    {
        std::string quoted = "\"";
        for (char c : str)
        {
            if (c == '"' || c == '\\')
                quoted += '\\';
            if (static_cast<unsigned char>(c) >= 0x20)
                quoted += c;
        }
        quoted += '"';
        return Raw(quoted.c_str(), false);
    }
    // A point as [lon, lat] in degrees.
    JsonText& Point(double dLon, double dLat) { return OpenArray().Num(dLon).Num(dLat).CloseArray(); }

    const std::string& Text() const { return m_str; }
    void Clear()
    {
        m_str.clear();
        m_bFirst = true;
        m_bAfterKey = false;
    }

private:
    void Comma()
    {
        if (!m_bFirst && !m_bAfterKey)
            m_str += ',';
        m_bAfterKey = false;
    }
    JsonText& Raw(const char* sz, bool bOpens = true)
    {
        Comma();
        m_str += sz;
        m_bFirst = bOpens;
        return *this;
    }
    JsonText& End(const char* sz)
    {
        m_str += sz;
        m_bFirst = false;
        m_bAfterKey = false;
        return *this;
    }

    std::string m_str;
    bool m_bFirst = true;
    bool m_bAfterKey = false;
};

}  // namespace drivecheck
