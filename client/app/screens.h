#pragma once

class ApiClient;
class DataLoader;
class LocalStore;
class Navigation;
class Outbox;
class ScreenRegistry;
class Session;
class StateStore;

// What a page may need from the running client.
struct AppServices {
    StateStore& state;
    LocalStore& local;
    ApiClient& api;
    Navigation& navigation;
    Session& session;
    DataLoader& loader;
    Outbox& outbox;
};

// The one place where every screen and detail page is plugged in. A screen or route kind
// that is not registered here shows an empty page with its title.
void registerScreens(ScreenRegistry& registry, AppServices services);
