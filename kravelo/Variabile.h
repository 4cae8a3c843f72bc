#pragma once
// The main program's shared state for the whole run: the options that the
// window's controls set and the tasks read, the request paths, the stop
// request, the running task's cipher, header and time readings, the
// interface texts, the plug-in table and the two file-dialog references.
// One thread reads and writes all of it, so nothing is locked.
#include "Container.h"
#include "KRcrypt.h"

#include <array>
#include <cstdint>
#include <string>

// The container format's constants and header record, under the names the
// main program's modules use.
using kre::CipherIds;
using kre::SfxSignature;
using kre::TContainerHeader;
using kre::THeaderBytes;

class TOpenDialog;  // defined by the window layer
class TSaveDialog;

// Raised when a plug-in library cannot be loaded; caught where raised.
class EDLLLoadError : public Exception { using Exception::Exception; };

// One entry of the plug-in table. The name and descriptions keep the
// capacities of their fixed-size strings: Set* cut longer texts.
struct TPlugin {
    static constexpr std::size_t NameCapacity = 64;
    static constexpr std::size_t DescCapacity = 254;

    std::string LibPath;     // full path; emptied to flag an entry whose queries failed
    std::string PluginName;  // at most 64 characters
    std::string DescEng;     // at most 254 characters
    std::string DescRom;     // at most 254 characters

    void SetPluginName(const std::string& S) { PluginName = S.substr(0, NameCapacity); }
    void SetDescEng(const std::string& S) { DescEng = S.substr(0, DescCapacity); }
    void SetDescRom(const std::string& S) { DescRom = S.substr(0, DescCapacity); }
};

struct TTimeParts {
    std::uint16_t Hour = 0;
    std::uint16_t Minute = 0;
    std::uint16_t Second = 0;
    std::uint16_t Millisecond = 0;  // not used
};

constexpr std::size_t UiTextCount = 40;
constexpr std::size_t PluginCapacity = 16;

// ---- values with a start value ----------------------------------------------

extern bool StopRequested;
// Folder a decryption writes into; starts as the user's home folder with a
// trailing '/'.
extern std::string DecOutputPath;
extern bool OptEncWipeInput;
extern bool OptDecWipeInput;
extern bool OptIncludePass;
extern bool OptIncludeCRC;
extern bool OptCompress;
extern bool OptSelfExtract;
extern bool OptSecureWipe;
extern std::uint8_t OptLanguage;    // 0 English, 1 Romanian
extern std::uint8_t OptAlgorithm;   // index of the algorithm list, 0..5
extern std::uint8_t OptCipherMode;  // TKR_ciphermode ordinal, 0..3
extern std::uint8_t PluginCount;

// ---- values that start empty ------------------------------------------------

// Created by a task with the main window as owner; freed when it ends.
extern TKR_blockcipher* TaskCipher;
extern TContainerHeader TaskHeader;
extern std::int32_t StartSecs;
extern std::int32_t NowSecs;
extern TTimeParts TimeParts;
extern std::string EncInputPath;
extern std::string EncOutputPath;
extern std::string DecInputPath;
extern std::array<std::string, UiTextCount> UiTexts;
extern TOpenDialog* OpenDlg;
extern TSaveDialog* SaveDlg;
// Entries 1..16 of the table are elements 0..15; entries 1..PluginCount are in use.
extern std::array<TPlugin, PluginCapacity> PluginTable;

// The user's home folder with a trailing '/' (the start value of DecOutputPath).
std::string DefaultDecOutputPath();

// At program end, after the message loop: releases the plug-in paths, the
// interface texts and the four request paths. Frees no object.
void ReleaseVariabile();
