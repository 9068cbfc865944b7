#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <type_traits>

// Reader of the plain configuration files: one key, a delimiter and a value
// per line; the comment marker starts a comment; keys and values are trimmed;
// a value goes on over the following lines that hold no delimiter; a later
// key replaces an earlier one. Values convert to int, unsigned, bool or
// string on request.
class CMConfig
{
public:
    // Thrown by value when a file cannot be opened; carries the file name.
    struct File_not_found
    {
        explicit File_not_found(const std::string& strFileName = std::string())
            : m_strFileName(strFileName)
        {
        }
        std::string m_strFileName;
    };

    // Reads the whole file. Throws File_not_found when it cannot be opened.
    CMConfig(std::string strFileName, std::string strDelimiter, std::string strComment);
    // Delimiter "=", comment marker "#", no entries; reads no file.
    CMConfig();

    // Replaces delimiter and marker, then adds the entries of the file.
    // Throws File_not_found when it cannot be opened.
    void ReadFile(std::string strFileName, std::string strDelimiter, std::string strComment);

    // True when the file opens for reading.
    static bool FileExist(std::string strFileName);

    bool KeyExists(const std::string& strKey) const;
    // Removes the key's entry; nothing happens when it is absent.
    void Remove(const std::string& strKey);

    // Key present: var gets the converted value, returns true. Absent: var
    // gets the default, returns false. T is int, unsigned int, bool or
    // std::string.
    template <class T>
    bool ReadInto(T& var, const std::string& strKey, const typename std::common_type<T>::type& value) const
    {
        auto it = m_mapContents.find(strKey);
        var = (it != m_mapContents.end()) ? string_as_T<T>(it->second) : value;
        return it != m_mapContents.end();
    }

    // Key present: var gets the converted value, returns true. Absent: var
    // keeps its value, returns false.
    template <class T>
    bool ReadInto(T& var, const std::string& strKey) const
    {
        auto it = m_mapContents.find(strKey);
        if (it == m_mapContents.end())
            return false;
        var = string_as_T<T>(it->second);
        return true;
    }

    // Conversions. int and unsigned read the number at the start of the text
    // like a stream extraction (0 when there is none, the type's limit on
    // overflow); bool is false for FALSE, F, NO, N, 0 and NONE in any case of
    // letters and true for everything else, the empty text included.
    template <class T>
    static T string_as_T(const std::string& strValue);

    // Removes leading and trailing blanks, "\n", "\t", "\v", "\r" and "\f".
    static void Trim(std::string& str);

    // Parses a stream into the entries.
    friend std::istream& operator>>(std::istream& is, CMConfig& cf);
    // Writes "key = value" lines in key order.
    friend std::ostream& operator<<(std::ostream& os, const CMConfig& cf);

private:
    std::string m_strDelimiter;
    std::string m_strComment;
    std::map<std::string, std::string> m_mapContents;
};

template <>
std::string CMConfig::string_as_T<std::string>(const std::string& strValue);
template <>
int CMConfig::string_as_T<int>(const std::string& strValue);
template <>
unsigned int CMConfig::string_as_T<unsigned int>(const std::string& strValue);
template <>
bool CMConfig::string_as_T<bool>(const std::string& strValue);
