// The entries of the two link stations that the advanced command line
// starts ("Repeater Port A/B", "Monitor Port A/B"). The station modules fill
// them when they land; an empty entry is a station this engine does not
// have, and the command line answers for it as the dispatcher answers for a
// test whose body is not built (HXDG_TEST_NO_SUCH_TEST).
#pragma once

struct HxDgAdapterContext;

struct HxDgStationHooks {
    int (*Repeater)(HxDgAdapterContext* ctx);  // runs until cancelled; the port is the parameter RepPort
    int (*Monitor)(HxDgAdapterContext* ctx);   // runs until cancelled; the port is the parameter MonPort
};
extern HxDgStationHooks g_HxDgStationHooks;
