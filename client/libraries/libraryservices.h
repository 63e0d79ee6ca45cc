#pragma once

class ApiClient;
class DataLoader;
class Navigation;
class Outbox;
class StateStore;

// What the library screens need from the running client: the state with the cached
// transmissions, libraries and entries, the API client and the loader for their server calls
// and answers, the outbox for what may be saved offline, and the navigation between the list,
// detail and entry pages.
struct LibraryServices {
    StateStore& state;
    ApiClient& api;
    DataLoader& loader;
    Outbox* outbox = nullptr;
    Navigation* navigation = nullptr;
};
