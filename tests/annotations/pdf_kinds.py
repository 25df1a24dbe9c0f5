# Writes the PDFs the plan image tests need byte by byte: python3 pdf_kinds.py KIND PATH.
import sys, hashlib, struct
kind, path = sys.argv[1], sys.argv[2]
PAD = bytes.fromhex('28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a')
ID0 = bytes.fromhex('0123456789abcdef0123456789abcdef')

def rc4(key, data):
    s = list(range(256)); j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 255; s[i], s[j] = s[j], s[i]
    i = j = 0; out = bytearray()
    for b in data:
        i = (i + 1) & 255; j = (j + s[i]) & 255; s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) & 255])
    return bytes(out)

def pad(pw):
    return (pw + PAD)[:32]

def write(objs, extra=b''):
    out = b'%PDF-1.4\n'
    offs = []
    for i, o in enumerate(objs, 1):
        offs.append(len(out))
        out += b'%d 0 obj\n' % i + o + b'\nendobj\n'
    x = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
    for o in offs:
        out += b'%010d 00000 n \n' % o
    out += b'trailer\n<< /Size %d /Root 1 0 R ' % (len(objs) + 1) + extra + b'>>\nstartxref\n%d\n%%%%EOF\n' % x
    open(path, 'wb').write(out)

def stream(d, content):
    return b'<< ' + d + b' /Length %d >>\nstream\n' % len(content) + content + b'\nendstream'

catalog = b'<< /Type /Catalog /Pages 2 0 R >>'
pages = b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>'
def page(res):
    return b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources ' + res + b' /Contents 4 0 R >>'
drawing = b'0 0 1 rg 0 0 612 792 re f 1 0 0 rg 100 100 200 200 re f 0 g 72 72 m 540 720 l S 0 1 0 rg 300 300 50 50 re f'

if kind == 'bomb':
    # A letter page whose one image is a JBIG2 page of 100,000 x 100,000.
    jbig2 = struct.pack('>IBBBI', 0, 0x30, 0, 1, 19) + struct.pack('>IIIIBH', 100000, 100000, 0, 0, 0, 0)
    write([catalog, pages, page(b'<< /XObject << /Im1 5 0 R >> >>'),
           stream(b'', b'q 612 0 0 792 0 0 cm /Im1 Do Q'),
           stream(b'/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ImageMask true '
                  b'/Filter /JBIG2Decode', jbig2)])
elif kind in ('locked', 'undecryptable'):
    P = -4
    O = rc4(hashlib.md5(pad(b'owner')).digest()[:5], pad(b''))
    key = hashlib.md5(pad(b'') + O + struct.pack('<i', P) + ID0).digest()[:5]
    U = rc4(key, PAD) if kind == 'undecryptable' else bytes(32)
    # The content is left as it is: decrypted, it is no page at all.
    write([catalog, pages, page(b'<< >>'), stream(b'', drawing),
           b'<< /Filter /Standard /V 1 /R 2 /O <' + O.hex().encode() + b'> /U <' + U.hex().encode() +
           b'> /P %d >>' % P],
          b'/Encrypt 5 0 R /ID [<' + ID0.hex().encode() + b'> <' + ID0.hex().encode() + b'>] ')
elif kind == 'readable':
    # The same page encrypted as it should be: it opens and draws.
    P = -4
    O = rc4(hashlib.md5(pad(b'owner')).digest()[:5], pad(b''))
    key = hashlib.md5(pad(b'') + O + struct.pack('<i', P) + ID0).digest()[:5]
    U = rc4(key, PAD)
    objkey = hashlib.md5(key + struct.pack('<i', 4)[:3] + b'\0\0').digest()[:10]
    write([catalog, pages, page(b'<< >>'), stream(b'', rc4(objkey, drawing)),
           b'<< /Filter /Standard /V 1 /R 2 /O <' + O.hex().encode() + b'> /U <' + U.hex().encode() +
           b'> /P %d >>' % P],
          b'/Encrypt 5 0 R /ID [<' + ID0.hex().encode() + b'> <' + ID0.hex().encode() + b'>] ')
elif kind == 'nopages':
    # A whole document whose page tree is empty.
    write([catalog, b'<< /Type /Pages /Kids [] /Count 0 >>'])
elif kind == 'partdamaged':
    # The page's content holds a stray ')' between its drawing and a last
    # green box: the reader stumbles over it and draws the rest.
    write([catalog, pages, page(b'<< >>'), stream(b'', drawing.replace(b' 0 1 0 rg', b' ) 0 1 0 rg'))])
elif kind == 'damaged':
    open(path, 'wb').write(b'%PDF-1.4\n' + bytes(range(256)) * 8)
