// The printer's side of the printed parameter list: its fonts and the sheet it lays out on.
#pragma once

#include <QFont>

#include "param/print_list.h"

class QPrinter;

namespace vesk {

// The font a printed text of kind WHICH is drawn in.
QFont PrintQtFont(PrintFont which);

// The printable area of PRINTER, its resolution, today's date and decimal point, and the
// width of texts as they are drawn on it.
PrintSheet PrinterSheet(QPrinter& printer);

}  // namespace vesk
