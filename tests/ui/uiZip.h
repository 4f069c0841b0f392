// Builds zip archives in memory for the update-check tests.
#pragma once

#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include <string>
#include <utility>
#include <vector>

namespace uitest {

struct ZipItem {
    std::string name;  // a name ending in "/" makes a folder entry
    std::string content;
};

inline std::string MakeZip(const std::vector<ZipItem>& items)
{
    wxMemoryOutputStream memory;
    {
        wxZipOutputStream zip(memory);
        for (const ZipItem& item : items) {
            if (!item.name.empty() && item.name.back() == '/') {
                zip.PutNextDirEntry(wxString::FromUTF8(item.name.c_str()));
            } else {
                zip.PutNextEntry(wxString::FromUTF8(item.name.c_str()));
                zip.Write(item.content.data(), item.content.size());
            }
        }
        zip.Close();
    }
    std::string bytes(memory.GetSize(), '\0');
    memory.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

}  // namespace uitest
