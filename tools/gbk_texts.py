import sys
def esc(s):
    b = s.encode('gbk')
    out = ''
    prev_hex = False
    for c in b:
        if c >= 0x80:
            out += '\\x%02X' % c
            prev_hex = True
        else:
            ch = chr(c)
            if prev_hex and ch in '0123456789abcdefABCDEF':
                out += '" "'
            if ch == '"': ch = '\\"'
            elif ch == '\\': ch = '\\\\'
            elif ch == '\t': ch = '\\t'
            out += ch
            prev_hex = False
    return '"' + out + '"'
def emit(ns, items, doc):
    print('// ' + doc)
    print('// Each constant holds GBK bytes; the comment gives the text.')
    print('#pragma once\n\nnamespace %s {\n' % ns)
    for name, s in items:
        print('// %s' % s.replace('\t', '\\t') if s else '// (empty)')
        print('inline constexpr const char %s[] = %s;' % (name, esc(s)))
    print('\n}  // namespace %s' % ns)
import json
ns, doc, items = json.load(open(sys.argv[1]))
emit(ns, items, doc)
