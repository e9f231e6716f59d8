#!/usr/bin/env python3
"""Recomputes every answer of a rechner_identity transcript with exact
rational arithmetic, from the calculator's value rules, and reports any
difference.

    tools/identity-oracle.py tests/identity/transcript.txt     (the record)
    rechner_identity --record /tmp/identity.txt                 (or a new one)
    tools/identity-oracle.py /tmp/identity.txt

The model: the operand form; digits gathered as x = x * 10 + d with each step
rounded to a 64-bit significand; scaling by 10^(m mod 32), 10^(32 * ((m / 32)
mod 16)) and 10^(512 * (m / 512)), each power the nearest extended value and
each step rounded; the double store (ties to even, subnormals, overflow from
2^1024 - 2^970 on); the operation rounded once to 64 bits and stored; the
result text in two stages (18 digits in extended precision, then 15 by the
sixteenth digit alone). Cases that reach extended subnormals, or operands of
more than 60 significant digits, are counted as skipped. It takes about three
minutes of CPU for the full transcript.
"""
import sys, re
from fractions import Fraction as F

EXT_TOP = F(2) ** 16384            # the first power of two beyond the extended range
MIN_NORMAL_EXT = F(1, 2 ** 16382)  # the smallest normal extended value
BOUND = F(2) ** 1024 - F(2) ** 970  # halfway between the largest double and 2^1024

class Unknown(Exception):
    """A case this model leaves out: extended subnormals, very long digit strings."""
class OutOfRange(Exception):
    """A value beyond the largest finite extended value."""

def ilog2(x):
    """floor(log2 x) for a positive fraction x."""
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if F(2) ** e > x: e -= 1
    elif F(2) ** (e + 1) <= x: e += 1
    return e

def round_bits(x, bits, min_exp=None):
    """x rounded to `bits` significant bits, to nearest with ties to even;
    min_exp, when given, is the lowest place of the last bit (subnormals)."""
    if x == 0: return x
    s = -1 if x < 0 else 1
    a = abs(x)
    e = ilog2(a)
    lsb = e - (bits - 1)
    if min_exp is not None and lsb < min_exp: lsb = min_exp
    q = a / (F(2) ** lsb)
    n = q.numerator // q.denominator
    r = q - n
    if r > F(1, 2) or (r == F(1, 2) and n % 2 == 1): n += 1
    return s * n * F(2) ** lsb

def rext(x):
    """One rounded step of the conversion; leaving the range is its failure."""
    if x != 0 and abs(x) < MIN_NORMAL_EXT: raise Unknown()
    v = round_bits(x, 64)
    if abs(v) >= EXT_TOP: raise OutOfRange()
    return v

P10 = {}
def p10(p):
    if p not in P10: P10[p] = round_bits(F(10) ** p, 64)
    return P10[p]

FORM = {}
def form_re(sep):
    if sep not in FORM:
        s = re.escape(sep)
        FORM[sep] = re.compile(r'^ *([+-]?)([0-9]*)(?:' + s + r'([0-9]*))?(?:[Ee]([+-]?)([0-9]*))? *$', re.S)
    return FORM[sep]

def convert(text, sep):
    m = form_re(sep).match(text)
    if not m: return None
    sign, ip, fp, esign, ed = m.groups()
    has_sep = fp is not None
    fp = fp or ''
    if ip == '' and not has_sep: return None
    expo = int(ed) if ed else 0
    if expo > 4999: return None
    if esign == '-': expo = -expo
    digits = (ip + fp).lstrip('0')
    if len(digits) > 60: raise Unknown()
    x = F(0)
    for d in digits:
        x = rext(x * 10)
        x = rext(x + int(d))
    n = expo - len(fp)
    if x != 0 and n != 0:
        if n <= -5120: x = F(0)
        else:
            mm = abs(n)
            steps = [mm % 32]
            if (mm // 32) % 16: steps.append(32 * ((mm // 32) % 16))
            if mm // 512: steps.append(512 * (mm // 512))
            for p in steps:
                x = rext(x * p10(p)) if n > 0 else rext(x / p10(p))
    return (sign == '-', x)

def store(x):
    if abs(x) >= BOUND: return 'ovf'
    return round_bits(x, 53, -1074)

def fmt(v, sep):
    if v == 0: return '0'
    neg = v < 0
    a = abs(v)
    # E with 10^(E-1) <= a < 10^E
    E = len(str(a.numerator)) - len(str(a.denominator))
    while F(10) ** (E - 1) > a: E -= 1
    while F(10) ** E <= a: E += 1
    k = 18 - E
    mm = abs(k)
    x = a
    steps = [mm % 32]
    if mm // 32: steps.append(32 * (mm // 32))
    for p in steps:
        x = round_bits(x * p10(p), 64) if k > 0 else round_bits(x / p10(p), 64)
    n = x.numerator // x.denominator
    r = x - n
    if r > F(1, 2) or (r == F(1, 2) and n % 2 == 1): n += 1
    if n == 10 ** 18: n = 10 ** 17; E += 1
    assert 10 ** 17 <= n < 10 ** 18, (v, n)
    ds = str(n)
    d15 = int(ds[:15])
    if ds[15] >= '5': d15 += 1
    if d15 == 10 ** 15: d15 = 10 ** 14; E += 1
    digs = str(d15).rstrip('0')
    nd = len(digs)
    out = '-' if neg else ''
    if E >= 16 or E <= -4:
        out += digs[0] + (sep + digs[1:] if nd > 1 else '') + 'E' + str(E - 1)
    elif E >= 1:
        ip = digs[:E].ljust(E, '0')
        out += ip + (sep + digs[E:] if nd > E else '')
    else:
        out += '0' + sep + '0' * (-E) + digs
    return out

def unescape(s):
    out = []; i = 0
    while i < len(s):
        c = s[i]
        if c != '\\': out.append(c); i += 1; continue
        c2 = s[i+1]
        out.append({'\\': '\\', 't': '\t', 'n': '\n'}[c2]); i += 2
    return ''.join(out)

def esc(s): return s.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n')

def conv(t, sep):
    try:
        return convert(t, sep)
    except OutOfRange:
        return None

def answer(a, op, b, sep):
    ca = conv(a, sep)
    if ca is None: return 'error\tEConvertError\t' + esc("'" + a + "' ist kein gültiger Gleitkommawert")
    neg, x = ca
    da = store(x)
    if da == 'ovf': return 'error\tEOverflow\tGleitkommaüberlauf'
    cb = conv(b, sep)
    if cb is None: return 'error\tEConvertError\t' + esc("'" + b + "' ist kein gültiger Gleitkommawert")
    negb, y = cb
    db = store(y)
    if db == 'ovf': return 'error\tEOverflow\tGleitkommaüberlauf'
    if op == '/' and db == 0: return 'refused\tUnerlaubte Division durch Null!'
    # The text of a zero has no sign, so the zeros' signs need no tracking.
    va = -da if neg else da
    vb = -db if negb else db
    r = {'+': va + vb, '-': va - vb, '*': va * vb, '/': (va / vb) if vb != 0 else None}[op]
    if r != 0 and abs(r) < MIN_NORMAL_EXT: raise Unknown()
    r = round_bits(r, 64)
    dr = store(r)
    if dr == 'ovf': return 'error\tEOverflow\tGleitkommaüberlauf'
    return 'ok\t' + esc(fmt(dr, sep))

def main(path):
    lines = open(path, 'rb').read().decode('utf-8').split('\n')
    checked = skipped = bad = 0
    for i in range(0, len(lines) - 1, 2):
        q = lines[i]; ans = lines[i + 1]
        sep, a, op, b = q.split('\t')
        a = unescape(a); b = unescape(b)
        try:
            exp = answer(a, op, b, sep)
        except (Unknown, OutOfRange):
            skipped += 1; continue
        checked += 1
        if exp != ans:
            bad += 1
            if bad <= 15: print('MISMATCH', repr(q), 'got', repr(ans), 'oracle', repr(exp))
    print('checked', checked, 'skipped', skipped, 'mismatches', bad)
    return 1 if bad else 0

if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
