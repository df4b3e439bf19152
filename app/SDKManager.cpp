/*
 * Forwards each request to the matching service slot of one package and does nothing when that
 * slot is empty. Init publishes the instance, makes sure the message receiver exists, and only
 * then creates the desktop builder, which is given a pointer to that receiver. Start runs the
 * builder, takes its package and starts the crash and analytics services. The constructor installs
 * an empty package, so calls made before Init still have slots to test.
 */
#include "app/SDKManager.h"

#include "app/DesktopSDK.h"
#include "app/SDKMono.h"
#include "host/GameObject.h"

namespace Engine {

SDKManager* SDKManager::Instance = nullptr;

SDKManager::SDKManager() : sdk(std::make_unique<SDKPackage>()) {}

SDKManager::~SDKManager() {
    if (Instance == this) Instance = nullptr;
}

void SDKManager::Init() { Init(SDKSettings::FromEnvironment()); }

void SDKManager::Init(const SDKSettings& settings) {
    Instance = this;
    SDKMono* mono = Mono();
    // A repeated Init reuses the living receiver, so no second persistent object appears; a
    // receiver that has been destroyed is made anew.
    if (!mono) {
        Host::GameObject* object = Host::GameObject::Create("SDKMono");
        Host::GameObject::DontDestroyOnLoad(object);
        mono = object->AddComponent<SDKMono>();
        monoId_ = mono->instanceId();
    }
    DesktopSDKBuilder builder(settings, mono);
    Start(builder);
}

void SDKManager::Start(BaseSDKBuilder& builder) {
    builder.BuildSDK();
    // GetSDK moves the package out and leaves the builder's own pointer null, so a builder serves
    // one Start. The assignment also destroys the previous package with its services.
    sdk = builder.GetSDK();
    if (sdk->CrashSDK) sdk->CrashSDK->Startup();
    if (sdk->OperateSdk) sdk->OperateSdk->InitTalkingData();
}

// The receiver is looked up by id on each call instead of being held by pointer, so its
// destruction cannot leave a dangling pointer here. Id 0 means that none has been made yet.
SDKMono* SDKManager::Mono() const { return monoId_ ? dynamic_cast<SDKMono*>(Host::Object::Find(monoId_)) : nullptr; }

void SDKManager::SetCrashTag(int tag) {
    if (sdk->CrashSDK) sdk->CrashSDK->SetSceneTag(tag);
}

void SDKManager::SetUserInfo(const std::string& info) {
    if (sdk->CrashSDK) sdk->CrashSDK->SetUserInfo(info);
}

std::optional<std::string> SDKManager::LoadBytes(std::string_view path) const {
    if (!sdk->UtilitySDK) return std::nullopt;
    return sdk->UtilitySDK->LoadBytes(path);
}

std::optional<std::string> SDKManager::CurrentCultureName() const {
    if (!sdk->LanguageSdk) return std::nullopt;
    return sdk->LanguageSdk->GetSystemLanguage();
}

void SDKManager::Login() {
    if (sdk->LoginSDK) sdk->LoginSDK->Login();
}

void SDKManager::SubmitRoleInfo(const std::string& roleInfoJson) {
    if (sdk->LoginSDK) sdk->LoginSDK->SubmitRoleInfo(roleInfoJson);
}

void SDKManager::Logout() {
    if (sdk->LoginSDK) sdk->LoginSDK->Logout();
}

void SDKManager::Log(const std::string& eventId, const std::string& des) {
    if (sdk->OperateSdk) sdk->OperateSdk->Log(eventId, des);
}

void SDKManager::SetUser(const std::string& userId, const std::string& gameServerName) {
    if (sdk->OperateSdk) sdk->OperateSdk->SetUser(userId, gameServerName);
}

void SDKManager::Pay(const std::string& shopName, const std::string& extraParams, const std::string& productId,
                     float amount, const std::string& callbackURL, const std::string& roleId,
                     const std::string& roleLevel, const std::string& roleName, const std::string& serverName) {
    if (sdk->PaySdk)
        sdk->PaySdk->Pay(shopName, extraParams, productId, amount, callbackURL, roleId, roleLevel, roleName,
                         serverName);
}

}  // namespace Engine
