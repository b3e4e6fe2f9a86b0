#!/usr/bin/env python3
"""Designs the coefficients of the steep 2:1 decimator and the 1:2 interpolator.

Both are Kaiser-windowed sinc low-passes turned minimum-phase by cepstral folding, so the
largest taps act on the newest samples and the delay stays a few samples. Pure Python (no
third-party modules); run it and paste the printed arrays into steep_fir_coeffs.h.

Frequencies are fractions of the filter's own (2x) rate.
"""
import cmath
import math


def bessel_i0(x):
    s, term, k = 1.0, 1.0, 1
    while term > 1e-20 * s:
        term *= (x / (2 * k)) ** 2
        s += term
        k += 1
    return s


def kaiser_beta(atten_db):
    if atten_db > 50:
        return 0.1102 * (atten_db - 8.7)
    return 0.5842 * (atten_db - 21) ** 0.4 + 0.07886 * (atten_db - 21)


def windowed_sinc(n, cutoff, beta, gain):
    mid = (n - 1) / 2
    taps = []
    for i in range(n):
        t = i - mid
        s = 2 * cutoff if t == 0 else math.sin(2 * math.pi * cutoff * t) / (math.pi * t)
        w = bessel_i0(beta * math.sqrt(1 - (2 * i / (n - 1) - 1) ** 2)) / bessel_i0(beta)
        taps.append(s * w)
    total = sum(taps)
    return [gain * v / total for v in taps]


def fft(a, inverse=False):
    n = len(a)
    a = list(a)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            a[i], a[j] = a[j], a[i]
    length = 2
    sign = 1 if inverse else -1
    while length <= n:
        w_len = cmath.exp(sign * 2j * math.pi / length)
        for start in range(0, n, length):
            w = 1
            half = length // 2
            for k in range(half):
                u = a[start + k]
                v = a[start + k + half] * w
                a[start + k] = u + v
                a[start + k + half] = u - v
                w *= w_len
        length <<= 1
    if inverse:
        a = [v / n for v in a]
    return a


def minimum_phase(taps, nfft=1 << 15):
    spectrum = fft(list(taps) + [0.0] * (nfft - len(taps)))
    log_mag = [math.log(max(abs(v), 1e-12)) for v in spectrum]
    cep = [v.real for v in fft(log_mag, inverse=True)]
    folded = [0.0] * nfft
    folded[0] = cep[0]
    for i in range(1, nfft // 2):
        folded[i] = 2 * cep[i]
    folded[nfft // 2] = cep[nfft // 2]
    spectrum_min = [cmath.exp(v) for v in fft(folded)]
    return [v.real for v in fft(spectrum_min, inverse=True)][: len(taps)]


def response(taps, f):
    return sum(t * cmath.exp(-2j * math.pi * f * i) for i, t in enumerate(taps))


def report(name, taps, pass_edge, stop_edge, gain):
    worst_pass = max(abs(20 * math.log10(abs(response(taps, pass_edge * k / 200)) / gain))
                     for k in range(201))
    worst_stop = max(20 * math.log10(abs(response(taps, stop_edge + (0.5 - stop_edge) * k / 400)) / gain)
                     for k in range(401))
    df = 1e-4
    ph0 = cmath.phase(response(taps, 0.001))
    ph1 = cmath.phase(response(taps, 0.001 + df))
    delay = -(ph1 - ph0) / (2 * math.pi * df)
    print(f"// {name}: {len(taps)} taps, pass band ripple {worst_pass:.4f} dB up to {pass_edge}, "
          f"stop band {worst_stop:.1f} dB from {stop_edge}, low-frequency delay {delay:.2f} samples")


def emit(name, taps):
    print(f"inline constexpr std::array<float, {len(taps)}> {name}{{{{")
    for i in range(0, len(taps), 4):
        print("    " + " ".join(f"{v:.9e}f," for v in taps[i:i + 4]))
    print("}};")


def design(n, pass_edge, stop_edge, atten_db, gain):
    beta = kaiser_beta(atten_db)
    lin = windowed_sinc(n, (pass_edge + stop_edge) / 2, beta, gain)
    return minimum_phase(lin)


if __name__ == "__main__":
    dec = design(170, 0.22, 0.25, 80, 1.0)
    report("decimator", dec, 0.22, 0.25, 1.0)
    emit("kSteepDecimatorTaps", dec)
    itp = design(96, 0.22, 0.28, 80, 2.0)
    report("interpolator", itp, 0.22, 0.28, 2.0)
    emit("kSteepInterpolatorTaps", itp)
