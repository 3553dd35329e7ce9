// The server peer's sections: the server's section code, with the device name of the family
// the peer plays in front of every name ("LUM3_S0_0" where our server writes "KORV_S0_0").
#pragma once

// The device name of the family ("KORV" unless set), at most 15 characters.
void SetSectionDevice(const char* device);
