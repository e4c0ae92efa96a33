#pragma once

// The status bar's network-activity indicator: shown while any query that asks for it runs.
struct NetworkActivity {
    static void show();
    static void hide();
    // How many runs have it shown now; visible while above 0.
    static int count();
    static bool visible() { return count() > 0; }
};
