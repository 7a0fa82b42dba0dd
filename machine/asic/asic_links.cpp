/*
 * Fills the device hook tables with do-nothing routines, so the register block can call an entry
 * before its owner has wired it. The live tables start as copies of constant ones, which the
 * accessors return for putting entries back.
 */
#include "machine/asic/asic_links.h"

namespace {

void Nothing() {}
uint8_t ReadsZero() { return 0; }
void IgnoreByte(uint8_t) {}
uint16_t ReadsZeroWord() { return 0; }
void IgnoreWord(uint16_t) {}
// False means that clearing SB_GDEN finds no read to abort.
bool NoStagedRead() { return false; }

// A member added to GdromHooks needs an entry here, as one left out would be a null pointer.
const GdromHooks kStandInGdrom = {
    .Init = Nothing,
    .Free = Nothing,
    .Tick = Nothing,
    .ReadAltStatus = ReadsZero,
    .ReadError = ReadsZero,
    .ReadInterruptReason = ReadsZero,
    .ReadSectorNumber = ReadsZero,
    .ReadByteCountLow = ReadsZero,
    .ReadByteCountHigh = ReadsZero,
    .ReadDriveSelect = ReadsZero,
    .ReadStatus = ReadsZero,
    .WriteDeviceControl = IgnoreByte,
    .WriteFeatures = IgnoreByte,
    .WriteSectorCount = IgnoreByte,
    .WriteSectorNumber = IgnoreByte,
    .WriteByteCountLow = IgnoreByte,
    .WriteByteCountHigh = IgnoreByte,
    .WriteDriveSelect = IgnoreByte,
    .WriteCommand = IgnoreByte,
    .ReadDataWord = ReadsZeroWord,
    .WriteDataWord = IgnoreWord,
    .ReadDma = Nothing,
    .IsStagedReadPending = NoStagedRead,
    .AbortStagedRead = Nothing,
};

const AsicLinks kStandInLinks = {
    .RunMapleDma = Nothing,
};

}  // namespace

GdromHooks g_GdromHooks = kStandInGdrom;
AsicLinks g_AsicLinks = kStandInLinks;

const GdromHooks& StandInGdromHooks() { return kStandInGdrom; }
const AsicLinks& StandInAsicLinks() { return kStandInLinks; }
