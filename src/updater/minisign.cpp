#include "updater/minisign.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>

#include "core/bundled_files.h"
#include "updater/signature/signature_module.h"

namespace budtick::updater {
namespace fs = std::filesystem;

namespace {

// Set once, by the first load that succeeds; the module is never closed.
std::atomic<const SignatureFunctions*> g_functions{nullptr};
std::mutex g_loading;

std::string dlError()
{
    const char* why = ::dlerror();
    return why ? why : "unknown error";
}

core::Result<const SignatureFunctions*> loaded()
{
    if (const SignatureFunctions* functions = g_functions.load(std::memory_order_acquire))
        return functions;
    if (core::Result<void> load = loadSignatureModule(signatureModuleCandidates()); !load)
        return load.error();
    return g_functions.load(std::memory_order_acquire);
}

}  // namespace

std::vector<fs::path> signatureModuleCandidates()
{
    core::Result<std::vector<fs::path>> candidates =
        core::bundledFileCandidates(BUDTICK_SIGNATURE_MODULE_FILE, BUDTICK_SIGNATURE_MODULE_INSTALL_DIR);
    return candidates ? std::move(*candidates) : std::vector<fs::path>{};
}

core::Result<void> loadSignatureModule(const std::vector<fs::path>& candidates)
{
    const std::lock_guard lock(g_loading);
    if (g_functions.load(std::memory_order_acquire))
        return {};
    // A missing module is looked for again at the next check: it may have been installed since.
    const auto found = std::find_if(candidates.begin(), candidates.end(), [](const fs::path& path) {
        std::error_code ignored;
        return fs::is_regular_file(path, ignored);
    });
    if (found == candidates.end()) {
        std::string looked;
        for (const fs::path& path : candidates)
            looked += (looked.empty() ? "" : ", ") + path.string();
        return core::Error{"the signature module " + std::string(BUDTICK_SIGNATURE_MODULE_FILE)
                           + " is missing (looked for " + (looked.empty() ? "nothing" : looked) + ")"};
    }
    const std::string path = found->string();
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return core::Error{"cannot load the signature module: " + dlError()};
    const auto factory = reinterpret_cast<SignatureModuleFactory>(::dlsym(module, SIGNATURE_MODULE_FACTORY));
    const SignatureFunctions* functions = factory ? factory(SIGNATURE_MODULE_VERSION) : nullptr;
    if (!functions) {
        ::dlclose(module);
        return core::Error{"the signature module " + path
                           + " does not belong to this build of the program, or libsodium cannot be initialised"};
    }
    g_functions.store(functions, std::memory_order_release);
    return {};
}

core::Result<PublicKey> readPublicKey(std::string_view base64OfKeyFile)
{
    const core::Result<const SignatureFunctions*> functions = loaded();
    if (!functions)
        return functions.error();
    return (*functions)->readPublicKey(base64OfKeyFile);
}

core::Result<SignatureCheck> SignatureCheck::read(std::string_view signatureBase64, const PublicKey& key)
{
    const core::Result<const SignatureFunctions*> functions = loaded();
    if (!functions)
        return functions.error();
    SignatureCheck check;
    if (core::Result<void> read = (*functions)->readSignature(signatureBase64, key, check.m_state); !read)
        return read.error();
    return check;
}

// A check exists only once read() has loaded the module.
void SignatureCheck::update(std::span<const std::uint8_t> part)
{
    g_functions.load(std::memory_order_acquire)->update(m_state, part);
}

core::Result<void> SignatureCheck::verify(std::span<const std::uint8_t> whole)
{
    return g_functions.load(std::memory_order_acquire)->verify(m_state, whole);
}

core::Result<void> verifySignature(std::span<const std::uint8_t> data, std::string_view signatureBase64,
                                   const PublicKey& key)
{
    core::Result<SignatureCheck> check = SignatureCheck::read(signatureBase64, key);
    if (!check)
        return check.error();
    // The same data goes to both calls, since only one of them uses it, depending on the kind of
    // signature.
    check->update(data);
    return check->verify(data);
}

}  // namespace budtick::updater
