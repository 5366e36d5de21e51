#pragma once
// The states of the sweep engine. The rack passes them to its devices, so that
// a switch unit keeps the RF channel on only while a sweep runs.
enum enumSweepStatus : int {
    swp_Idle = 0,
    swp_Start = 1,
    swp_NextSweep = 2,
    swp_StartSweep = 3,
    swp_RunGenerate = 4,
    swp_RunMeasurement = 5,
    swp_Canceled = 6,
    swp_Finished = 7,
    swp_PauseRequest = 8,
    swp_Paused = 9,
    swp_WaitingForDeviceKeyPress = 10,
    swp_ReturnToZero = 11,
};
