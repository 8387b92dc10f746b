#pragma once

// What the main menu's commands open. Each dialog's source provides its own;
// until a dialog exists these show a plain placeholder.
void ShellOpenLogin();
void ShellOpenPreferences();
void ShellOpenAbout();
