// Cost of sealing and opening one envelope, at the sizes the game sends.
#include "crypto/crypt_util.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_EncryptDecryptEnvelope(benchmark::State& state) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        const std::string sealed = game::CryptUtil::Encrypt(text, key);
        benchmark::DoNotOptimize(game::CryptUtil::Decrypt(sealed, key));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncryptDecryptEnvelope)->Arg(200)->Arg(4096)->Arg(65536);

}  // namespace
