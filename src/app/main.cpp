/*
 * Defines the program's entry point, running ClientApp as the application.
 */
#include "app/clientapp.h"

wxIMPLEMENT_APP(ClientApp);
