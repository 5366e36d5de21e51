#pragma once
// Topics of the library's about box; the tab of a topic has the index of its value.
enum enumkxLibAbouts : int {
    about_kxLib = 1,
    about_LPT = 2,
    about_Devices = 3,
    about_GPIB = 4,
    about_I2C = 5,
    about_Sweeper = 6,
    about_LIN = 7,
    _abouts_Count = 8,
};
