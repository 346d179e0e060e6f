#include "window/main_window.h"

void TForm1::Timer3Timer()
{
}
