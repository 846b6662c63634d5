# Set-up shared by scripts/run and scripts/test: Debian packages, configure, build.
# Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"

# Everything the build, the viewer and the tests need, from Debian's archive (chromium-sandbox:
# the helper Chromium starts with for a normal user where the kernel gives no user namespaces).
PACKAGES=(
    build-essential cmake pkg-config
    libglfw3-dev libgl-dev libgl1-mesa-dri python3-glad
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    libx11-dev libxtst-dev xvfb openbox imagemagick python3-pil netpbm
    libfreetype-dev fonts-dejavu-core
    libpng-dev zlib1g-dev libturbojpeg0-dev libcli11-dev locales
    dpkg-dev file lintian python3-debian
    assimp-utils
    python3-dev pybind11-dev python3-numpy python3-pytest
    emscripten chromium chromium-headless-shell chromium-sandbox
)
# Node and npm run the glTF validator that judges the exporter's files; Debian's come in only where
# neither is on PATH already.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    PACKAGES+=(nodejs npm)
fi

# The options of build/main, the same for both commands so that neither rebuilds what the other built.
MAIN_OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DICOSPHERE_WERROR=ON -DICOSPHERE_PYTHON=ON)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            # Run as root, the whole script would leave a build folder its user cannot rebuild.
            echo "Missing Debian packages: ${missing[*]}" >&2
            echo "There is no sudo here: install them once as root with" >&2
            # The same steps as the install below, so that following it downloads the same.
            echo "  su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'" >&2
            echo "then run $0 again as $(id -un)." >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "Installing Debian packages: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# install_npm_package DIR NAME VERSION: one pinned package from the npm registry, into
# DIR/node_modules, unless that version is there already.
install_npm_package() {
    local dir="$1" name="$2" version="$3"
    local installed="$dir/node_modules/$name/package.json"
    if [ -f "$installed" ] && grep -q "\"version\": \"$version\"" "$installed"; then
        return 0
    fi
    mkdir -p "$dir"
    npm install --prefix "$dir" --no-audit --no-fund --loglevel=error "$name@$version"
}

# install_gltf_validator DIR: the Khronos glTF validator, which judges the exporter's files.
install_gltf_validator() {
    install_npm_package "$1" gltf-validator 2.0.0-dev.3.10
}

# install_puppeteer DIR: puppeteer-core, which drives Debian's chromium for the page's tests and
# downloads no browser of its own.
install_puppeteer() {
    install_npm_package "$1" puppeteer-core 24.43.1
}

# build_web DIR [cmake options...]: the web page with Debian's emscripten, into DIR/page, its
# JavaScript minified by Closure Compiler (the version emscripten 3.1.6 was made with), pinned,
# from npm into DIR/npm.
build_web() {
    local dir="$1"
    shift
    install_npm_package "$dir/npm" google-closure-compiler 20220104.0.0
    emcmake cmake -S "$ROOT" -B "$dir" "$@"
    cmake --build "$dir" -j "$(nproc)"
}

# install_web_bench_peers DIR: what bench/web_bench.js builds the three.js page a user would
# write with, pinned: three.js and the esbuild bundler from the npm registry into DIR/node_modules.
install_web_bench_peers() {
    install_npm_package "$1" three 0.188.0
    install_npm_package "$1" esbuild 0.28.2
}

# install_bench_peers DIR: the other icosphere generators that build/main/geometry/icosphere_bench
# times beside ours, pinned: icomesh and three.js from the npm registry into DIR/node_modules, and
# Open3D from Debian (large, so not among the PACKAGES the two commands install).
install_bench_peers() {
    local dir="$1"
    local PACKAGES=(python3-open3d)
    install_packages || return 1
    install_npm_package "$dir" icomesh 1.1.0
    install_npm_package "$dir" three 0.188.0
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$dir" "$@"
    cmake --build "$dir" -j "$(nproc)"
}
