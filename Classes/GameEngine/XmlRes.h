// Readers of XML resource tables: a root element "data" whose children hold numbers and
// comma-separated lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

class XmlRes {
public:
    XmlRes() = default;
    virtual ~XmlRes() = default;

    void init(const std::string& path) { loadXML(path); }
    // False when the file is missing, does not parse or has no "data" element.
    bool loadXML(const std::string& path);
    virtual void readData(tinyxml2::XMLElement* data);

    static long long getXMLLongLongValue(tinyxml2::XMLElement* element, const char* name);
    static float getXMLfloatValue(tinyxml2::XMLElement* element, const char* name);
    static void getXMLintArray(tinyxml2::XMLElement* element, int32_t* out, int maxCount);
    static void getXMLlonglongArray(tinyxml2::XMLElement* element, int64_t* out, int maxCount);
    static void getXMLfloatArray(tinyxml2::XMLElement* element, float* out, int maxCount);

    static void split(const std::string& text, char delimiter, std::vector<std::string>& out);
    static std::vector<std::string> split(const std::string& text, char delimiter);
};

// A reader of a sample table; it keeps nothing.
class SampleRes : public XmlRes {
public:
    void readData(tinyxml2::XMLElement* data) override;
};
