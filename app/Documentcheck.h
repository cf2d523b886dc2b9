// The document check through the main window's devices: the send operation
// of the verification window and the choice of its set-up by the connected
// device.
#pragma once

#include "device/Ibuffer.h"

// Sends the request (CR LF lines ended by 0x1A) with the control number to
// the fiscal printer, or, when the printer does not take it, to the cash
// register. 0 when a device took it (the device prints its verdict), -1
// when neither did. Refused, with a message, while a job or a device search
// uses the devices (then 0: nothing more to say). Runs the exchange off the
// user-interface thread with the wait window showing; returns on that thread.
int SendToDevice(iBuffer* request, const char* controlNumber);

// The verification window's model code for the printer's model code and
// the cash register's family: 0 when neither device can check a document.
int VerificationModelFor(int printerModelCode, int cashRegisterFamily);
