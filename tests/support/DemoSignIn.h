#pragma once

#include <QString>

class AppContainer;
class DemoServerProcess;

// Signs the app in to the demo server's panel with its demo account ("Demo") from the sign-in
// screen, and waits until the media sync has led into Home. On failure `error` says where it
// stopped.
bool signInToDemoPanel(AppContainer &container, const DemoServerProcess &demo, QString *error);
