// The picture display's state, shared with the sequence puzzle, which reads its pictures
// the same way, and the opening tune's.
#pragma once

#include <cstdint>

#include "gxkit/gxkit.h"
#include "gxkit/sound.h"

namespace tess {

extern const char* libname;  // "iter.gxl", in the current directory
extern gx::GXLIB Lib;
extern gx::GXHEADER logox;           // the virtual picture being shown
extern gx::PCXHEADER header1;        // the header of the picture being shown
extern unsigned char buffer[24576];  // the kit's read buffer for all picture reading
extern int16_t pcxtype;              // display type of the current call

extern gx::FXSOUND sh;              // the tune's sound header
extern unsigned char buffer3[960];  // the tune's note records
extern int16_t size2;               // bytes converted
extern int16_t retcode;             // the tune's last kit result, not looked at

}  // namespace tess
