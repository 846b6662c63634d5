// The page around the viewer (emcc --pre-js): the options from the address, the canvas's size,
// input from every kind of pointer, the bar of buttons, pictures chosen or dropped, PNG
// downloads and the lines the page shows. The viewer's C++ calls Module.page; the page calls the
// viewer's exported functions (app/web/web_main.cpp).
// Closure Compiler minifies this file with the rest of the page: names read from outside the page
// or looked up by a string are quoted, so that they keep their spelling.

Module['canvas'] = document.getElementById('canvas');

// "?level=5&smooth" is the arguments "level=5" and "smooth", read by app/web/PageOptions.cpp.
Module['arguments'] = Array.from(new URLSearchParams(location.search), ([name, value]) => value === '' ? name : `${name}=${value}`);

Module.page = (() => {
  const canvas = Module['canvas'];
  const view = document.getElementById('view');
  const messages = document.getElementById('messages');
  const state = document.getElementById('state');
  const loading = document.getElementById('loading');
  const chooser = document.getElementById('picture');
  const chooserLabel = document.getElementById('chooser');
  const buttons = Array.from(document.querySelectorAll('#bar button'));

  // One line per kind of message (options, picture, download, stop), each replaced by the next
  // of its kind, in a box of fixed height below the canvas.
  const lines = new Map();
  function show(text, kind) {
    let line = lines.get(kind);
    if (!text) {
      if (line) line.remove();
      lines.delete(kind);
      return;
    }
    if (!line) {
      line = document.createElement('p');
      line.setAttribute('data-kind', kind);
      lines.set(kind, line);
      messages.appendChild(line);
    }
    line.textContent = text;
    line.title = text;
    messages.scrollTop = messages.scrollHeight;
    if (kind === 'stop') disable(text);
  }

  // Without a viewer the controls can do nothing: they say why instead.
  function disable(reason) {
    for (const button of buttons) {
      button.disabled = true;
      button.title = reason;
    }
    chooser.disabled = true;
    chooserLabel.classList.add('disabled');
    chooserLabel.title = reason;
    loading.hidden = true;
  }

  // The shell's handle (a pointer) for the exported functions, 0 before the start.
  let shell = 0;
  const cursor = [0, 0];
  let fixedSize = null;          // [width, height] from ?size=WxH, else the canvas follows the page
  let sizes = '';                // what the viewer was last told

  function windowSize() {
    return fixedSize || [Math.max(1, Math.round(canvas.clientWidth)), Math.max(1, Math.round(canvas.clientHeight))];
  }

  // The drawing buffer follows the canvas's size on the page and the device pixel ratio; the
  // viewer reads both sizes again and prints the change, as after a desktop window's resize.
  function resize() {
    if (!shell) return;
    const [width, height] = windowSize();
    const ratio = window.devicePixelRatio || 1;
    const pixels = [Math.round(width * ratio), Math.round(height * ratio)];
    if (canvas.width !== pixels[0]) canvas.width = pixels[0];
    if (canvas.height !== pixels[1]) canvas.height = pixels[1];
    const now = `${width}x${height} ${pixels[0]}x${pixels[1]}`;
    if (now === sizes) return;
    sizes = now;
    _icosphere_resize(shell);
  }

  // A change of the device pixel ratio alone (another screen, the browser's zoom) resizes no
  // element: a media query on the current ratio tells it, and is made again for the new one.
  function followRatio() {
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener('change', () => {
      resize();
      followRatio();
    }, {'once': true});
  }

  // The keys the viewer uses, as GLFW numbers them; every other key stays the browser's
  // (arrows and PageDown scroll, Tab moves on).
  const KEYS = {'Space': 32, 'BracketLeft': 91, 'BracketRight': 93, 'KeyD': 68, 'KeyF': 70, 'KeyT': 84, 'KeyR': 82, 'KeyS': 83, 'KeyH': 72};
  const GLFW_PRESS = 1, GLFW_RELEASE = 0, GLFW_REPEAT = 2;
  let helpShown = false;

  function key(code, action = GLFW_PRESS) {
    if (!shell) return;
    if (code === 'KeyH' && action === GLFW_PRESS) setHelp(!helpShown);
    _icosphere_key(shell, KEYS[code], action);
  }
  function press(code) {
    key(code, GLFW_PRESS);
    key(code, GLFW_RELEASE);
  }
  function setHelp(shown) {
    helpShown = shown;
    pressed('help', shown);
  }

  function onKey(event, action) {
    if (!shell || event.ctrlKey || event.metaKey || event.altKey) return;
    const target = event.target;
    // Text typed into a control stays the control's; SPACE and Enter on a focused button or the
    // chooser work that control, as keyboard users expect.
    if (target instanceof HTMLInputElement && target.type !== 'file') return;
    if ((target instanceof HTMLButtonElement || target instanceof HTMLInputElement) &&
        (event.code === 'Space' || event.code === 'Enter')) return;
    if (event.code === 'Escape') {
      // Escape closes the help; the page goes on.
      if (action === GLFW_PRESS && helpShown) press('KeyH');
      return;
    }
    if (KEYS[event.code] === undefined) return;
    event.preventDefault();
    key(event.code, action === GLFW_PRESS && event.repeat ? GLFW_REPEAT : action);
  }
  // Emscripten's GLFW, registered later, takes Tab and Backspace from the page although the
  // viewer uses neither: they stop here, before its listener, and Tab moves the focus on.
  window.addEventListener('keydown', (event) => {
    if (event.code !== 'Tab' && event.code !== 'Backspace') return;
    event.stopImmediatePropagation();
    if (event.code === 'Tab') document.body.classList.add('tabbing');
  }, true);
  window.addEventListener('keydown', (event) => onKey(event, GLFW_PRESS));
  window.addEventListener('pointerdown', () => document.body.classList.remove('tabbing'), true);
  window.addEventListener('keyup', (event) => onKey(event, GLFW_RELEASE));

  // Pointers: one finger, a pen or the left button turns the sphere; the right button, two fingers
  // pinching and the wheel zoom by shares of the distance, which feel the same near and far; a
  // double tap resets. GLFW's buttons: left 0, right 1.
  const pointers = new Map();    // pointerId -> [x, y] in CSS pixels of the canvas
  let dragButton = -1;           // the GLFW button a drag holds, -1 for none
  let zoomY = null;              // the right button's last y while it zooms
  const ZOOM_DOUBLING = 100;     // CSS pixels of right drag up that double the distance (down: halve)
  let pinch = 0;                 // the fingers' distance at the last pinch step
  let lastTap = {at: 0, x: 0, y: 0};
  const DOUBLE_TAP_MS = 350;

  function place(event) {
    const box = canvas.getBoundingClientRect();
    return [event.clientX - box.left, event.clientY - box.top];
  }
  function moveCursor([x, y]) {
    cursor[0] = x;
    cursor[1] = y;
    _icosphere_cursor(shell, x, y);
  }
  function release() {
    if (dragButton < 0) return;
    _icosphere_mouse_button(shell, dragButton, GLFW_RELEASE);
    dragButton = -1;
  }
  function spread() {
    const [a, b] = pointers.values();
    return Math.hypot(a[0] - b[0], a[1] - b[1]);
  }
  // Zooms by `factor` of the camera's distance (below 1 is nearer), the same feel at any radius.
  function zoom(factor) {
    if (shell && Number.isFinite(factor) && factor > 0) _icosphere_zoom(shell, factor);
  }

  canvas.addEventListener('pointerdown', (event) => {
    if (!shell) return;
    const button = event.button === 0 ? 0 : event.button === 2 ? 1 : -1;
    if (button < 0) return;
    event.preventDefault();
    canvas.focus({'preventScroll': true});
    canvas.setPointerCapture(event.pointerId);
    pointers.set(event.pointerId, place(event));
    if (pointers.size === 2) {
      // A second finger ends the turn and starts a pinch.
      release();
      zoomY = null;
      pinch = spread();
      return;
    }
    if (pointers.size > 2) return;
    const [x, y] = place(event);
    if (event.pointerType === 'touch') {
      if (event.timeStamp - lastTap.at < DOUBLE_TAP_MS && Math.hypot(x - lastTap.x, y - lastTap.y) < 30) {
        press('KeyR');
        lastTap.at = 0;
      } else {
        lastTap = {at: event.timeStamp, x, y};
      }
    }
    cursor[0] = x;
    cursor[1] = y;
    if (button === 1) {
      zoomY = y;
      return;
    }
    dragButton = button;
    _icosphere_mouse_button(shell, button, GLFW_PRESS);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!shell || !pointers.has(event.pointerId)) return;
    pointers.set(event.pointerId, place(event));
    if (pointers.size === 2) {
      const now = spread();
      if (pinch > 0 && now > 0) zoom(pinch / now);
      pinch = now;
    } else if (pointers.size === 1 && zoomY !== null) {
      const [, y] = place(event);
      zoom(Math.pow(2, (zoomY - y) / ZOOM_DOUBLING));
      zoomY = y;
    } else if (pointers.size === 1 && dragButton >= 0) {
      moveCursor(place(event));
    }
  });
  function lift(event) {
    if (!pointers.delete(event.pointerId)) return;
    if (pointers.size === 0) {
      zoomY = null;
      if (dragButton >= 0) {
        const [x, y] = place(event);
        cursor[0] = x;
        cursor[1] = y;
      }
      release();
    }
    pinch = pointers.size === 2 ? spread() : 0;
  }
  canvas.addEventListener('pointerup', lift);
  canvas.addEventListener('pointercancel', lift);

  // The wheel: a notch (100 pixels of scrolling, or 3 lines) is a tenth of the distance.
  canvas.addEventListener('wheel', (event) => {
    if (!shell) return;
    event.preventDefault();
    const pixels = event.deltaY * (event.deltaMode === 1 ? 33 : event.deltaMode === 2 ? canvas.clientHeight : 1);
    zoom(Math.pow(1.1, Math.max(-10, Math.min(10, pixels / 100))));
  }, {'passive': false});

  // The bar's buttons act as their keys do. The drawing mode and shading come from the state
  // line the viewer last sent, so a button sets them rather than stepping on from where they are.
  let current = {level: 3, smooth: false, mode: 0, texture: true};
  function pressed(act, on) {
    const button = buttons.find((b) => b.getAttribute('data-act') === act);
    if (button) button.setAttribute('aria-pressed', String(on));
  }
  const ACTIONS = {
    'level-up': () => press('Space'),
    'level-down': () => _icosphere_level_down(shell),
    'frequency-down': () => press('BracketLeft'),
    'frequency-up': () => press('BracketRight'),
    'mode-0': () => setMode(0),
    'mode-1': () => setMode(1),
    'mode-2': () => setMode(2),
    'smooth': () => press('KeyF'),
    'texture': () => press('KeyT'),
    'reset': () => press('KeyR'),
    'help': () => press('KeyH'),
    'screenshot': () => press('KeyS'),
  };
  function setMode(mode) {
    for (let i = (mode - current.mode + 3) % 3; i > 0; --i) press('KeyD');
  }
  for (const button of buttons) {
    button.addEventListener('click', (event) => {
      if (!shell) return;
      ACTIONS[button.getAttribute('data-act')]();
      // A tap or click hands the keys back to the canvas; a button worked from the keyboard
      // keeps the focus, so that Tab goes on from it.
      if (event.detail > 0) canvas.focus({'preventScroll': true});
    });
  }

  function withBytes(bytes, use) {
    const pointer = _malloc(Math.max(1, bytes.length));
    if (!pointer) throw new Error('the page has not enough memory for it');
    try {
      HEAPU8.set(bytes, pointer);
      return use(pointer);
    } finally {
      _free(pointer);
    }
  }

  function withString(text, use) {
    return withBytes(new TextEncoder().encode(text + '\0'), use);
  }

  // Told by the file's first bytes, as the desktop viewer tells them, not by its name.
  function kindOf(head) {
    if (head[0] === 0x42 && head[1] === 0x4d) return 'BMP';
    if (head[0] === 0x89 && head[1] === 0x50 && head[2] === 0x4e && head[3] === 0x47) return 'PNG';
    if (head[0] === 0xff && head[1] === 0xd8 && head[2] === 0xff) return 'JPEG';
    return null;
  }

  // The picture's width and height from its header, before anything decodes it; null when the
  // header does not say (the decoder then gives the reason).
  function sizeOf(kind, bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (kind === 'PNG') return bytes.length >= 24 ? [view.getUint32(16), view.getUint32(20)] : null;
    if (kind === 'BMP') {
      if (bytes.length < 26) return null;
      if (view.getUint32(14, true) === 12) return [view.getUint16(18, true), view.getUint16(20, true)];
      return [Math.abs(view.getInt32(18, true)), Math.abs(view.getInt32(22, true))];
    }
    // JPEG: the first start-of-frame segment (SOF0 to SOF15 but DHT, JPG and DAC) holds the size.
    for (let at = 2; at + 9 <= bytes.length;) {
      if (bytes[at] !== 0xff) return null;
      const marker = bytes[at + 1];
      if (marker === 0xff) { ++at; continue; }
      if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
        return [view.getUint16(at + 7), view.getUint16(at + 5)];
      }
      if (marker === 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker === 0x01) { at += 2; continue; }
      at += 2 + view.getUint16(at + 2);
    }
    return null;
  }

  // As the viewer takes pictures, its pixels at most and its words for them: told by started().
  let pixelLimit = 0, limitText = '';
  // Larger photos are decoded straight to this size, within the texture the GL takes, so that a
  // camera's picture neither freezes the page nor fills its memory: four times the template's
  // pixels, a world map of 4096 x 2048 as 2896 x 1448.
  const TEXTURE_SIDE = 4096, TEXTURE_PIXELS = 2048 * 2048;

  function decodedSize(width, height, maxSide) {
    const side = Math.min(TEXTURE_SIDE, maxSide);
    const scale = Math.min(1, side / Math.max(width, height), Math.sqrt(TEXTURE_PIXELS / (width * height)));
    return [Math.max(1, Math.floor(width * scale)), Math.max(1, Math.floor(height * scale))];
  }

  // PNG and JPEG through the browser's decoders, as RGBA rows top-down. The pixels are read back
  // through a scratch WebGL 2 context, which keeps them as the file has them: a 2D canvas would
  // premultiply the alpha and turn transparent pixels black.
  let scratch = null;
  function scratchContext() {
    if (scratch && !scratch.isContextLost()) return scratch;
    scratch = document.createElement('canvas').getContext('webgl2', {'premultipliedAlpha': false});
    return scratch;
  }
  async function decodeInBrowser(file, width, height) {
    const gl = scratchContext();
    if (!gl) throw new Error('this browser gives no WebGL 2 context');
    const [w, h] = decodedSize(width, height, gl.getParameter(gl.MAX_TEXTURE_SIZE));
    const options = {'colorSpaceConversion': 'none', 'premultiplyAlpha': 'none', 'imageOrientation': 'from-image'};
    if (w !== width || h !== height) Object.assign(options, {'resizeWidth': w, 'resizeHeight': h, 'resizeQuality': 'high'});
    const bitmap = await createImageBitmap(file, options);
    const texture = gl.createTexture(), framebuffer = gl.createFramebuffer();
    try {
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
      gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, bitmap.width, bitmap.height, 0, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
      gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
      const data = new Uint8Array(bitmap.width * bitmap.height * 4);
      // The texture's first row is the picture's top row, and reading starts at the first row.
      gl.readPixels(0, 0, bitmap.width, bitmap.height, gl.RGBA, gl.UNSIGNED_BYTE, data);
      return {data, width: bitmap.width, height: bitmap.height};
    } finally {
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.deleteFramebuffer(framebuffer);
      gl.deleteTexture(texture);
      bitmap.close();
    }
  }

  // A picture chosen or dropped before the viewer runs waits for it.
  let waiting = null;
  let loads = 0;               // the latest load's number: an older one that ends later is dropped

  async function loadPicture(file) {
    if (!shell) {
      waiting = file;
      show(`${file.name}: waiting for the viewer to start.`, 'picture');
      return;
    }
    const number = ++loads;
    const say = (text) => { if (number === loads) show(text, 'picture'); };
    const keeps = 'the sphere keeps its texture.';
    say(`${file.name}: reading...`);
    try {
      const head = new Uint8Array(await file.slice(0, 65536).arrayBuffer());
      const kind = kindOf(head);
      if (!kind) return say(`${file.name}: not a PNG, JPEG or BMP file; ${keeps}`);
      const size = sizeOf(kind, head);
      if (size && size[0] * size[1] > pixelLimit) {
        return say(`${file.name}: ${size[0]} x ${size[1]} pixels is too large (${limitText}); ${keeps}`);
      }
      let image = null, bytes = null;
      if (kind === 'BMP') {
        bytes = new Uint8Array(await file.arrayBuffer());
      } else {
        if (!size) return say(`${file.name}: the browser cannot decode this ${kind} file; ${keeps}`);
        try {
          image = await decodeInBrowser(file, size[0], size[1]);
        } catch (error) {
          return say(`${file.name}: the browser cannot decode this ${kind} file; ${keeps}`);
        }
      }
      if (number !== loads || !shell) return;
      // The viewer shows its own reason for a picture it refuses, and keeps the texture it has.
      const loaded = withString(file.name, (name) => image
        ? withBytes(image.data, (pixels) => _icosphere_load_pixels(shell, pixels, image.width, image.height, name))
        : withBytes(bytes, (data) => _icosphere_load_bmp(shell, data, bytes.length, name)));
      if (loaded) say(`${file.name}: on the sphere.`);
    } catch (error) {
      say(`${file.name}: ${error.message}; ${keeps}`);
    }
  }

  chooser.addEventListener('change', () => {
    if (chooser.files.length) loadPicture(chooser.files[0]);
    chooser.value = '';
    // The keys go to the sphere again, not to the chooser (SPACE would open it anew).
    canvas.focus({'preventScroll': true});
  });
  canvas.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  canvas.addEventListener('drop', (event) => {
    event.preventDefault();
    if (event.dataTransfer.files.length) loadPicture(event.dataTransfer.files[0]);
  });
  new ResizeObserver(resize).observe(canvas);
  window.addEventListener('resize', resize);
  followRatio();

  // What the page's tests and benchmark read from outside, under names the minifier keeps:
  // frames drawn so far, when the first one was (performance.now(), milliseconds), and the
  // benchmark's frame timing (the average milliseconds of `count` frames, each finished by the
  // GPU, and of as many frames that only clear the canvas).
  const outside = window['icosphere'] = {
    'frames': 0,
    'firstFrameAt': 0,
    'frameRate': '',
    'frameRates': [],
    'timeFrames': (count) => ({'frame': _icosphere_time_frames(shell, count, 0), 'clear': _icosphere_time_frames(shell, count, 1)}),
  };

  return {
    frameDrawn() {
      if (outside['frames']++ === 0) {
        outside['firstFrameAt'] = performance.now();
        loading.hidden = true;
      }
    },
    cursor,
    windowSize,
    // With ?size=WxH the canvas keeps that size instead of following the page's.
    openingSize(width, height, fixed) {
      if (!fixed) return;
      fixedSize = [width, height];
      view.classList.add('fixed');
      view.style.setProperty('--width', `${width}px`);
      view.style.setProperty('--height', `${height}px`);
    },
    // Called once the viewer exists, with the handle of its shell and the pictures it takes; the
    // drawing buffer then takes the device pixel ratio, and a picture chosen meanwhile goes on
    // the sphere.
    started(handle, pictureLimit, pictureLimitText) {
      shell = handle;
      [pixelLimit, limitText] = [pictureLimit, pictureLimitText];
      sizes = `${canvas.width}x${canvas.height} ${canvas.width}x${canvas.height}`;
      resize();
      if (waiting) {
        const file = waiting;
        waiting = null;
        loadPicture(file);
      }
    },
    show,
    // The frame-rate figure the canvas shows, also for the tests: the latest and all so far.
    frameRate(text) {
      outside['frameRate'] = text;
      outside['frameRates'].push(text);
    },
    // The viewer's state after a change: "level 3, 1280 triangles, flat, filled".
    state(text) {
      state.textContent = text;
      const match = /^(?:level|frequency) (\d+), \d+ triangles, (flat|smooth), (filled|wireframe|points)(, no texture)?$/.exec(text);
      if (!match) return;
      current = {level: Number(match[1]), smooth: match[2] === 'smooth',
                 mode: ['filled', 'wireframe', 'points'].indexOf(match[3]), texture: !match[4]};
      for (let mode = 0; mode < 3; ++mode) pressed(`mode-${mode}`, mode === current.mode);
      pressed('smooth', current.smooth);
      pressed('texture', current.texture);
    },
    // width x height RGBA pixels, rows top-down, downloaded as the PNG file `name`.
    download(name, pointer, width, height) {
      const pixels = new Uint8ClampedArray(HEAPU8.slice(pointer, pointer + width * height * 4).buffer);
      const picture = document.createElement('canvas');
      picture.width = width;
      picture.height = height;
      picture.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
      picture.toBlob((blob) => {
        if (!blob) {
          show(`${name} could not be made: the browser gave no PNG.`, 'download');
          return;
        }
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 10000);
        show(`Saved ${name}`, 'download');
      }, 'image/png');
    },
    // The viewer ended (it no longer does on Escape): nothing answers any more.
    stopped() {
      shell = 0;
      show('The viewer has stopped. Reload the page to start it again.', 'stop');
    },
  };
})();
