#pragma once
// Enumerations of the instrument drivers that the device's interface uses: the
// SMT signal generator, the NRVD power meter and the HP 34970A switch unit of
// the EMC rack.

enum enumSMTcommands : int {
    cmdsmt_RFOFF = 0,
    cmdstm_RFON = 1,
    cmdsmt_RFFrequency = 2,
    cmdsmt_RFLevel = 3,
    cmdsmt_RFlevelLimit = 4,
};

enum enumSMTmodulations : int {
    smtmodul_CW = 1,
    smtmodul_AM = 2,
};

enum enumSMTModulationFrequencies : int {
    smtamfreq_k4 = 400,
    smtamfreq_1k = 1000,
    smtamfreq_3k = 3000,
    smtamfreq_15k = 15000,
};

enum enumNRVDchannels : int {
    channrvd_Toggle = 0,
    channrvd_A_Forward = 1,
    channrvd_B_Reverse = 2,
};

// For hosts; the drivers do not take it.
enum enumNRVDcommands : int {
    cmdnrvd_OFF = 0,
    cmdnrvd_ON = 1,
    cmdnrvd_forward = 2,
    cmdnrvd_reverse = 3,
    cmdnrvd_Init = 4,
};

enum enumHP34970channels : int {
    HP34970Channel_MainsAmp = 1,
    HP34970Channel_MainsNRVDPmeter = 2,
    HP34970Channel_MainsSMTGenerator = 3,
    HP34970Channel_Switch = 4,
    HP34970Channel_Unknown5 = 5,
    HP34970Channel_Unknown6 = 6,
    HP34970Channel_Unknown7 = 7,
    HP34970Channel_RFVirtual = 8,
};

enum enumHP34970DefaultGPIBAdr : int {
    HP34970GPIBAdr_Amp = 1,
    HP34970GPIBAdr_NRVDPmeter = 2,
    HP34970GPIBAdr_SMTGenerator = 3,
    HP34970GPIBAdr_Switch = 4,
};
