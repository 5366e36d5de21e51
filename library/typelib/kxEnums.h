#pragma once
// Enumerations of the library's common services, shared by the utility class,
// the serial port, the parallel port and the bus masters.

// The mask of one bit of a byte, or of none or all of them.
enum enumBitMask : int {
    msk_No = 0,
    msk_0 = 1,
    msk_1 = 2,
    msk_2 = 4,
    msk_3 = 8,
    msk_4 = 16,
    msk_5 = 32,
    msk_6 = 64,
    msk_7 = 128,
    msk_All = 255,
};

enum enumBitValue : int {
    bit_Reset = 0,
    bit_Set = 1,
};

// How two groups of check boxes are paired when one is copied onto the other.
enum enumMapLinkField : int {
    maplink_Index = 0,
    maplink_Tag = 1,
    maplink_Caption = 2,
    maplink_ToolTiptext = 3,
};

enum enumOSVersion : int {
    os_Unknown = 0,
    os_W9x = 1,
    OS_NT = 2,
};
