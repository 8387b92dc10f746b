#pragma once
// Opens a new, modeless login dialog.
void OpenLoginDialog();
