/*
 * For example, 8, 1, 2 gives "8-O-2", and 16, 0, 1 is cut to "16-N-".
 */
#include "common/port_settings.h"

TLineFormat MakeLineFormat(int32_t DataBits, int32_t Parity, int32_t StopBits)
{
    TLineFormat text = std::to_string(DataBits) + "-";
    if (Parity >= 0 && Parity <= 2)
        text += "NOE"[Parity];
    text += '-';
    text += std::to_string(StopBits);
    if (text.size() > 5)
        text.resize(5);
    return text;
}
