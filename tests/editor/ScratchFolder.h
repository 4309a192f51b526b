#pragma once

#include <juce_core/juce_core.h>

#include <stdlib.h>

#include <string>

namespace zkui::test
{
// A fresh folder of its own inside the system's temporary folder, made by mkdtemp so that test processes
// running side by side never share one; removed with everything in it (links not followed) at the end.
struct ScratchFolder
{
    juce::File folder;

    explicit ScratchFolder(const char* prefix)
    {
        std::string pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile(juce::String(prefix) + "-XXXXXX")
                                  .getFullPathName()
                                  .toStdString();
        if (::mkdtemp(pattern.data()) != nullptr)
            folder = juce::File(juce::String::fromUTF8(pattern.c_str()));
    }
    ~ScratchFolder()
    {
        if (folder != juce::File()) folder.deleteRecursively(false);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};
} // namespace zkui::test
