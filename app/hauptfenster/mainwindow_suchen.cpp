// Searching one own article at one retailer. Comes with its own work.

#include "mainwindow.h"

void Hauptfenster::artikel_suchen() {}
