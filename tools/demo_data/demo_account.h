#pragma once
// The demo's one account and the cloud project it lives in, as the devserver data
// folder and the demo settings file carry them.

namespace demo_data {

inline constexpr const char* kUserName = "demo";
inline constexpr const char* kPassword = "demo1234";
inline constexpr const char* kAccountDomain = "vermessung.example";
inline constexpr const char* kEmail = "demo@vermessung.example";  // lower-cased user name @ domain
inline constexpr const char* kUid = "Vq3mD9xLkT2bRw7nYh5sJc8pAe41";

// 39 characters, like a real Web API key; the devserver accepts only this one.
inline constexpr const char* kApiKey = "AIzaSyDemo-Kontrollziele-LocalDevServer";
inline constexpr const char* kProjectId = "kontrollziele-demo";
inline constexpr const char* kBucket = "kontrollziele-demo.appspot.com";

}  // namespace demo_data
